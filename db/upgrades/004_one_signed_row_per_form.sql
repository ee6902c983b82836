SET NAMES utf8mb4;

-- Version 4: one signed row per patient in every form table. Unsigned rows
-- carry NULL in signedPatientID and never clash. A database that already holds
-- two signed rows of one patient in a form table stops this step with
-- "Duplicate entry '<PatientID>' for key 'uq_<table>_signed'": the form shows
-- the first of them (lowest id); decide what to keep of the others, remove
-- them and run the upgrade again (the tables already done are skipped).
ALTER TABLE orthoContract
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_orthocontract_signed (signedPatientID);
ALTER TABLE oldOrthoPxConsent
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_oldorthopxconsent_signed (signedPatientID);
ALTER TABLE refusalForm
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_refusalform_signed (signedPatientID);
ALTER TABLE cosmeticForm
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_cosmeticform_signed (signedPatientID);
ALTER TABLE consent
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_consent_signed (signedPatientID);
ALTER TABLE surgeryForm
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_surgeryform_signed (signedPatientID);
ALTER TABLE endodonticsForm
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_endodonticsform_signed (signedPatientID);
ALTER TABLE prosthesisForm
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_prosthesisform_signed (signedPatientID);
ALTER TABLE bracesRemovalForm
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_bracesremovalform_signed (signedPatientID);
ALTER TABLE opticalWarrantyForm
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_opticalwarrantyform_signed (signedPatientID);
ALTER TABLE opticalReplacementForm
    ADD COLUMN IF NOT EXISTS signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    ADD UNIQUE KEY IF NOT EXISTS uq_opticalreplacementform_signed (signedPatientID);
