-- db/schema.sql as it stood in its first version (commit 6135452): schema version 1.
-- The upgrade test builds a database from it and upgrades it step by step.
SET NAMES utf8mb4;

-- ---------------------------------------------------------------------------
-- Velmora central database schema (MariaDB 10.11 / MySQL, InnoDB, utf8mb4).
--
-- Load into an existing, already selected database:
--     mariadb velmoradb < db/schema.sql
-- Every statement is CREATE TABLE IF NOT EXISTS, so loading the file again
-- over an existing database changes nothing.
--
-- Conventions
--   * Every table is InnoDB: the client wraps entries, sales and deletions in
--     START TRANSACTION / COMMIT / ROLLBACK.
--   * Text is utf8mb4 with utf8mb4_general_ci (the collation the client sets on
--     its connection): name search, branch filters, frame numbers, branch and
--     item names compare without regard to letter case.  The only exception is
--     the user name (users.username, permissions.username), which is
--     utf8mb4_bin so that a user name matches byte for byte, letter case and
--     accents included.
--   * Generated keys are AUTO_INCREMENT; a newer row always gets a higher key
--     (the patient list pages on PatientID, sign-in takes the newest
--     app_versions row by id).
--   * Dates the client writes as 'yyyy-MM-dd' are DATE columns and come back
--     in that same form.  treatmentdate is DATETIME: administrators write a
--     plain day, everybody else a day with the time.
--   * Money that the client adds up or computes with is DECIMAL(12,2), signed
--     (administrators may type negative amounts).  Money that a form only
--     stores and prints back exactly as typed is kept as text.
--   * Signature columns hold a PNG picture as the text "[137, 80, 78, 71, ...]"
--     (two to five characters per byte), well past 64 KiB: MEDIUMTEXT.
--   * No foreign keys: the client deletes a patient's rows itself, starting
--     with the patient row, and branch names are plain text in every table
--     (a branch can be deleted and added again and its old rows join it again).
--   * Unique-key columns stay well inside InnoDB's 3072-byte index limit
--     (utf8mb4 counts 4 bytes per character).
-- ---------------------------------------------------------------------------


-- ===========================================================================
-- Application versions (written by the release process, read at sign-in)
-- ===========================================================================

-- Sign-in reads the newest row of its platform:
--   SELECT version, download_url FROM app_versions
--   WHERE platform = :platform ORDER BY id DESC LIMIT 1
CREATE TABLE IF NOT EXISTS app_versions (
    id           INT UNSIGNED  NOT NULL AUTO_INCREMENT,
    platform     VARCHAR(32)   NOT NULL,            -- 'mac'
    version      VARCHAR(64)   NOT NULL,            -- e.g. '1.4.2', no build number
    download_url VARCHAR(2048) NOT NULL,            -- installer (.dmg) download address
    PRIMARY KEY (id),
    KEY idx_app_versions_platform (platform, id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;


-- ===========================================================================
-- Administration: branches, users, branch permissions
-- ===========================================================================

-- One row per branch; the name is the branch's only identifier and is stored
-- as text in every other table that belongs to a branch.  The add screen
-- trims the name and refuses one that is already present (case-insensitive);
-- the unique key enforces the same rule when two stations add at once.
CREATE TABLE IF NOT EXISTS branches (
    branchID INT UNSIGNED NOT NULL AUTO_INCREMENT,  -- keeps the list in creation order
    branch   VARCHAR(100) NOT NULL,
    PRIMARY KEY (branchID),
    UNIQUE KEY uq_branches_branch (branch)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per account.  username compares byte for byte (utf8mb4_bin): two
-- names that differ only in letter case are two accounts, and every statement
-- that names a user touches that user alone.
-- password holds an Argon2id hash ('$argon2id$v=19$m=...,t=...,p=...$salt$hash')
-- or, for an account stored before hashing, the password as typed until its
-- next sign-in replaces it by the hash.
CREATE TABLE IF NOT EXISTS users (
    userID   INT UNSIGNED NOT NULL AUTO_INCREMENT,  -- keeps the list in creation order
    username VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
    name     VARCHAR(255) NOT NULL,                 -- display name, copied into the session at sign-in
    role     VARCHAR(32)  NOT NULL,                 -- 'Admin','Supervisor','Branch Head','Doctor','Receptionist'
    password VARCHAR(255) NOT NULL,
    PRIMARY KEY (userID),
    UNIQUE KEY uq_users_username (username)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per grant of a branch in a department to a user.  Granting the same
-- department and branch twice is allowed and stores two rows (each can be
-- deleted on its own by permissionID), so there is no unique key here.
-- Sign-in reads the rows of a user by username; deleting a user or a branch
-- removes its rows by username or by branch.
CREATE TABLE IF NOT EXISTS permissions (
    permissionID INT UNSIGNED NOT NULL AUTO_INCREMENT,
    department   VARCHAR(16)  NOT NULL,             -- 'Dental' or 'Optical'
    branch       VARCHAR(100) NOT NULL,             -- a branches.branch name
    username     VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
    PRIMARY KEY (permissionID),
    KEY idx_permissions_username (username),
    KEY idx_permissions_branch (branch)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;


-- ===========================================================================
-- Patients, treatment entries and balances
-- The dental and the optical department keep separate tables and number
-- their own patients: PatientID 17 of patientinfo and PatientID 17 of
-- opticalPatientInfo are different people.
-- ===========================================================================

-- Dental patients.
--   branch      the patient's branches joined by '/' (e.g. 'Main/North');
--               lists filter it with LIKE '%name%'.
--   ortho       'O' (orthodontic) or 'N-O'.
--   dentalChart the chart as compact JSON text; NULL until first saved.
-- The patient list pages newest first by key:
--   ... WHERE branch LIKE :branch [AND PatientID < :lastId] [AND name LIKE :search]
--   ORDER BY PatientID DESC LIMIT 50
-- which walks the primary key backwards; a LIKE with a leading '%' cannot use
-- an index, so none is kept on branch.  idx_patientinfo_name serves the
-- duplicate check of the copy between departments (name = :name AND ...).
CREATE TABLE IF NOT EXISTS patientinfo (
    PatientID       INT UNSIGNED  NOT NULL AUTO_INCREMENT,
    name            VARCHAR(255)  NOT NULL,
    nickname        VARCHAR(255)  NULL,
    sex             VARCHAR(16)   NULL,             -- 'Male' or 'Female'
    birthdate       DATE          NULL,             -- written and read as 'yyyy-MM-dd'
    age             INT           NULL,             -- age typed at registration; screens compute it from birthdate
    nationality     VARCHAR(100)  NULL,
    occupation      VARCHAR(255)  NULL,             -- not written by the client (always NULL)
    homeaddress     VARCHAR(500)  NULL,
    mobilenumber    VARCHAR(100)  NULL,
    telephonenumber VARCHAR(100)  NULL,
    emailaddress    VARCHAR(255)  NULL,
    chiefcomplaint  TEXT          NULL,             -- 'None' when the row is made
    remarks         TEXT          NULL,             -- 'None' when the row is made
    package         TEXT          NULL,             -- 'None' when the row is made
    ortho           VARCHAR(8)    NULL,             -- 'O' or 'N-O'
    branch          VARCHAR(2000) NULL,             -- branch names joined by '/'
    dentalChart     MEDIUMTEXT    NULL DEFAULT NULL,
    PRIMARY KEY (PatientID),
    KEY idx_patientinfo_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Optical patients: the columns of patientinfo without ortho and dentalChart.
CREATE TABLE IF NOT EXISTS opticalPatientInfo (
    PatientID       INT UNSIGNED  NOT NULL AUTO_INCREMENT,
    name            VARCHAR(255)  NOT NULL,
    nickname        VARCHAR(255)  NULL,
    sex             VARCHAR(16)   NULL,
    birthdate       DATE          NULL,
    age             INT           NULL,
    nationality     VARCHAR(100)  NULL,
    occupation      VARCHAR(255)  NULL,
    homeaddress     VARCHAR(500)  NULL,
    mobilenumber    VARCHAR(100)  NULL,
    telephonenumber VARCHAR(100)  NULL,
    emailaddress    VARCHAR(255)  NULL,
    chiefcomplaint  TEXT          NULL,
    remarks         TEXT          NULL,
    package         TEXT          NULL,
    branch          VARCHAR(2000) NULL,
    PRIMARY KEY (PatientID),
    KEY idx_opticalpatientinfo_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Dental treatment entries.
--   treatmentdate  'yyyy-MM-dd' (administrator-dated entries) or
--                  'yyyy-MM-dd HH:mm:ss' (everybody else); ordered and compared
--                  as a moment by the record and the day/month reports.
--   dentist        the encoder: display name of the user who saved the entry.
--   subtotaltobal  what the entry added to the balance (charged - paid,
--                  rounded to two decimals); subtracted again when deleted.
--   branch         one branch name; NULL in old rows is shown as 'N/A'.
-- idx_..._patient serves the record (WHERE PatientID ORDER BY treatmentdate
-- DESC) and the entry counts; idx_..._branch_date serves the reports by
-- branch and day/month and the joins of the day lists.
CREATE TABLE IF NOT EXISTS TreatmentRecord (
    TreatmentID   INT UNSIGNED   NOT NULL AUTO_INCREMENT,
    treatmentdate DATETIME       NULL,
    dentist       VARCHAR(255)   NULL,
    proce         VARCHAR(500)   NULL,              -- procedure text (max 255 typed)
    amountcharged DECIMAL(12,2)  NULL,
    amountpaid    DECIMAL(12,2)  NULL,
    PatientID     INT UNSIGNED   NOT NULL,          -- patientinfo.PatientID
    subtotaltobal DECIMAL(12,2)  NULL,
    branch        VARCHAR(100)   NULL,
    PRIMARY KEY (TreatmentID),
    KEY idx_treatmentrecord_patient (PatientID, treatmentdate),
    KEY idx_treatmentrecord_branch_date (branch, treatmentdate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Optical treatment entries; as TreatmentRecord with the encoder in
-- optometrist.  Frame and lens sales are entries whose proce reads
-- 'Buy frame: <qty> <frame number>' or
-- 'Buy lens: <qty>, Grade: <grade> Type: <type>', with amountpaid 0.
CREATE TABLE IF NOT EXISTS opticalTreatmentRecord (
    TreatmentID   INT UNSIGNED   NOT NULL AUTO_INCREMENT,
    treatmentdate DATETIME       NULL,
    optometrist   VARCHAR(255)   NULL,
    proce         VARCHAR(500)   NULL,
    amountcharged DECIMAL(12,2)  NULL,
    amountpaid    DECIMAL(12,2)  NULL,
    PatientID     INT UNSIGNED   NOT NULL,          -- opticalPatientInfo.PatientID
    subtotaltobal DECIMAL(12,2)  NULL,
    branch        VARCHAR(100)   NULL,
    PRIMARY KEY (TreatmentID),
    KEY idx_opticaltreatmentrecord_patient (PatientID, treatmentdate),
    KEY idx_opticaltreatmentrecord_branch_date (branch, treatmentdate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Running balance of a dental patient: one row per patient (primary key on
-- PatientID), present exactly while the patient has entries; inserted with 0
-- and then changed only by balance = balance +/- amount.
CREATE TABLE IF NOT EXISTS PatientBalances (
    PatientID INT UNSIGNED  NOT NULL,               -- patientinfo.PatientID
    balance   DECIMAL(12,2) NOT NULL DEFAULT 0.00,
    PRIMARY KEY (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Running balance of an optical patient; as PatientBalances.
CREATE TABLE IF NOT EXISTS opticalPatientBalances (
    PatientID INT UNSIGNED  NOT NULL,               -- opticalPatientInfo.PatientID
    balance   DECIMAL(12,2) NOT NULL DEFAULT 0.00,
    PRIMARY KEY (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;


-- ===========================================================================
-- Stock
-- ===========================================================================

-- Chain-wide dental supplies, one row per item name (no branch).  Adding an
-- existing name raises its Quantity instead of inserting; the name test is
-- case-insensitive, like the unique key.
CREATE TABLE IF NOT EXISTS dentalInventory (
    ItemID   INT UNSIGNED  NOT NULL AUTO_INCREMENT,
    Items    VARCHAR(255)  NOT NULL,                -- item name as typed (not trimmed)
    Note     TEXT          NULL,
    Quantity INT           NOT NULL DEFAULT 0,
    Capital  DECIMAL(12,2) NOT NULL DEFAULT 0.00,   -- cost
    SRP      DECIMAL(12,2) NOT NULL DEFAULT 0.00,   -- suggested retail price
    PRIMARY KEY (ItemID),
    UNIQUE KEY uq_dentalinventory_items (Items)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Frame stock: one line per frame number and branch.  Adding stock for an
-- existing (framenumber, branch) raises quantity; brand, type and price are
-- written once, at the first add.  A sale takes stock with
-- quantity = quantity - :n ... AND quantity >= :n, so a sale never drives it
-- below 0 (manual edits may).
CREATE TABLE IF NOT EXISTS opticalInventoryFrame (
    frameID     INT UNSIGNED  NOT NULL AUTO_INCREMENT,
    brand       VARCHAR(255)  NOT NULL,
    framenumber VARCHAR(100)  NOT NULL,             -- as typed, blanks included
    type        VARCHAR(255)  NOT NULL,
    quantity    INT           NOT NULL DEFAULT 0,
    price       DECIMAL(12,2) NOT NULL,             -- unit price
    branch      VARCHAR(100)  NOT NULL,
    PRIMARY KEY (frameID),
    UNIQUE KEY uq_opticalinventoryframe_number_branch (framenumber, branch),
    KEY idx_opticalinventoryframe_branch (branch)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Lens stock: one line per lens key (type, grade) and branch.
--   type   lens type, a blank, coating      e.g. 'Progressive Blue, Photochromic'
--   grade  '<sph> Dsph = <cyl> Dcyl[ Add <add>]'  e.g. '+1.00 Dsph = -0.25 Dcyl Add 2.00'
-- (at most 32 characters each as the stock screen builds them).  Adding stock
-- for an existing key raises quantity; price is written once, at the insert.
CREATE TABLE IF NOT EXISTS opticalInventoryLens (
    LensID   INT UNSIGNED  NOT NULL AUTO_INCREMENT,
    type     VARCHAR(64)   NOT NULL,
    grade    VARCHAR(64)   NOT NULL,
    quantity INT           NOT NULL DEFAULT 0,
    price    DECIMAL(12,2) NOT NULL,                -- unit price
    branch   VARCHAR(100)  NOT NULL,
    PRIMARY KEY (LensID),
    UNIQUE KEY uq_opticalinventorylens_key_branch (type, grade, branch),
    KEY idx_opticalinventorylens_branch (branch, grade)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;


-- ===========================================================================
-- Expenses
-- ===========================================================================

-- One row per expense of a branch.  Listed per branch and month with
-- expenseDate >= :startDate AND expenseDate < :endDate, summed per day by the
-- financial summary (DAY/MONTH/YEAR of expenseDate).
CREATE TABLE IF NOT EXISTS expenses (
    expenseId   INT UNSIGNED  NOT NULL AUTO_INCREMENT,
    expenseDate DATE          NOT NULL,             -- 'yyyy-MM-dd'
    purpose     TEXT          NOT NULL,             -- may be the empty text
    amount      DECIMAL(12,2) NOT NULL,
    addedBy     VARCHAR(255)  NOT NULL,             -- display name of the encoder
    branch      VARCHAR(100)  NOT NULL,
    PRIMARY KEY (expenseId),
    KEY idx_expenses_branch_date (branch, expenseDate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;


-- ===========================================================================
-- Medical history (dental patients)
-- ===========================================================================

-- One questionnaire per dental patient (primary key on PatientID): inserted
-- once with the signature, later corrected by administrators with an UPDATE
-- ... WHERE PatientID = :pxID that never touches the signature.
-- Answers are TRUE / FALSE / NULL (unanswered, or a box never touched) and
-- read back as '1' / '0' / NULL.  Text answers are stored as typed ('' when
-- empty).
CREATE TABLE IF NOT EXISTS medicalHistory (
    PatientID        INT UNSIGNED NOT NULL,         -- patientinfo.PatientID
    signature        MEDIUMTEXT   NULL,             -- PNG as '[137, 80, 78, 71, ...]'
    -- questions 1-7
    goodHealth       BOOLEAN NULL,
    medTreatment     BOOLEAN NULL,
    illness          BOOLEAN NULL,
    hospitalized     BOOLEAN NULL,
    medication       BOOLEAN NULL,
    tobacco          BOOLEAN NULL,
    drugs            BOOLEAN NULL,
    -- question 8: allergies
    alrgAnesth       BOOLEAN NULL,
    alrgPenAnt       BOOLEAN NULL,
    alrgSulfa        BOOLEAN NULL,
    alrgAsp          BOOLEAN NULL,
    alrgLatex        BOOLEAN NULL,
    alrgOthers       BOOLEAN NULL,
    -- question 10: women only
    pregnant         BOOLEAN NULL,
    nursing          BOOLEAN NULL,
    pills            BOOLEAN NULL,
    -- question 13: conditions
    highBlood        BOOLEAN NULL,
    lowBlood         BOOLEAN NULL,
    epilepsy         BOOLEAN NULL,
    aidsHiv          BOOLEAN NULL,
    stdisease        BOOLEAN NULL,
    ulcers           BOOLEAN NULL,
    seizure          BOOLEAN NULL,
    rwl              BOOLEAN NULL,
    radTher          BOOLEAN NULL,
    implant          BOOLEAN NULL,
    heartSur         BOOLEAN NULL,
    heartAtt         BOOLEAN NULL,
    thyroidProb      BOOLEAN NULL,
    heartDis         BOOLEAN NULL,
    heartMur         BOOLEAN NULL,
    liverDis         BOOLEAN NULL,
    rheumaticFev     BOOLEAN NULL,
    allergies        BOOLEAN NULL,
    respProb         BOOLEAN NULL,
    jaundice         BOOLEAN NULL,
    tuberculosis     BOOLEAN NULL,
    swollenAnk       BOOLEAN NULL,
    kidDis           BOOLEAN NULL,
    diabetes         BOOLEAN NULL,
    chestPain        BOOLEAN NULL,
    stroke           BOOLEAN NULL,
    cancer           BOOLEAN NULL,
    anemia           BOOLEAN NULL,
    angina           BOOLEAN NULL,
    asthma           BOOLEAN NULL,
    emphysema        BOOLEAN NULL,
    bleedProb        BOOLEAN NULL,
    bloodDis         BOOLEAN NULL,
    headInj          BOOLEAN NULL,
    arthritis        BOOLEAN NULL,
    other            BOOLEAN NULL,
    -- free-text answers (no length limit on the screen)
    physBranch       TEXT NULL,                     -- physician's name and branch
    treatmentText    TEXT NULL,
    illnessText      TEXT NULL,
    hospitalizedText TEXT NULL,
    medicationText   TEXT NULL,
    alrgOthersText   TEXT NULL,
    bleedingTime     TEXT NULL,
    bloodType        TEXT NULL,
    bloodPressure    TEXT NULL,
    PRIMARY KEY (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;


-- ===========================================================================
-- Signed forms
-- Each form is inserted once when signed and then only read (first row for
-- the patient) or deleted together with the patient.  A row without a patient
-- signature leaves the form unsigned and a later save adds another row, so
-- PatientID is indexed, not unique; the surrogate id keeps rows in the order
-- they were saved.  signDate is the day of saving, 'yyyy-MM-dd'.
-- Dental forms refer to patientinfo.PatientID, the two optical forms to
-- opticalPatientInfo.PatientID.
-- ===========================================================================

-- Orthodontic treatment contract.  The amounts are kept as typed text
-- ('150', '150.5', or '') and printed back unchanged.
CREATE TABLE IF NOT EXISTS orthoContract (
    id            INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID     INT UNSIGNED NOT NULL,
    pxSignature   MEDIUMTEXT   NULL,
    signDate      DATE         NULL,
    totalPackage  VARCHAR(64)  NULL,
    downpayment   VARCHAR(64)  NULL,
    monthly       VARCHAR(64)  NULL,
    treatmentTime VARCHAR(255) NULL,                -- estimated duration, free text
    PRIMARY KEY (id),
    KEY idx_orthocontract_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Orthodontic informed consent for patients on the old contract.
CREATE TABLE IF NOT EXISTS oldOrthoPxConsent (
    id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID   INT UNSIGNED NOT NULL,
    pxSignature MEDIUMTEXT   NULL,
    signDate    DATE         NULL,
    PRIMARY KEY (id),
    KEY idx_oldorthopxconsent_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Refusal of recommended treatment (treatment texts limited to 500 characters
-- on the screen).
CREATE TABLE IF NOT EXISTS refusalForm (
    id                   INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID            INT UNSIGNED NOT NULL,
    pxSignature          MEDIUMTEXT   NULL,
    signDate             DATE         NULL,
    dentistName          VARCHAR(255) NULL,
    recommTreatment      VARCHAR(500) NULL,
    treatmentPurpose     VARCHAR(500) NULL,
    treatmentBenefits    VARCHAR(500) NULL,
    treatmentRefuseRisks VARCHAR(500) NULL,
    PRIMARY KEY (id),
    KEY idx_refusalform_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Cosmetic treatment consent (patient and dentist signatures).
CREATE TABLE IF NOT EXISTS cosmeticForm (
    id               INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID        INT UNSIGNED NOT NULL,
    pxSignature      MEDIUMTEXT   NULL,
    dentistSignature MEDIUMTEXT   NULL,
    signDate         DATE         NULL,
    dentistName      VARCHAR(255) NULL,
    toothNumber      VARCHAR(255) NULL,             -- tooth number(s), free text
    PRIMARY KEY (id),
    KEY idx_cosmeticform_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- General informed consent (patient and dentist signatures).
CREATE TABLE IF NOT EXISTS consent (
    id               INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID        INT UNSIGNED NOT NULL,
    pxSignature      MEDIUMTEXT   NULL,
    dentistSignature MEDIUMTEXT   NULL,
    signDate         DATE         NULL,
    PRIMARY KEY (id),
    KEY idx_consent_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Tooth extraction and surgery consent; keeps the patient's name and age as
-- shown at signing.
CREATE TABLE IF NOT EXISTS surgeryForm (
    id               INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID        INT UNSIGNED NOT NULL,
    pxSignature      MEDIUMTEXT   NULL,
    dentistSignature MEDIUMTEXT   NULL,
    signDate         DATE         NULL,
    patientName      VARCHAR(255) NULL,
    dentistName      VARCHAR(255) NULL,
    age              INT          NULL,
    PRIMARY KEY (id),
    KEY idx_surgeryform_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Endodontics (root canal) consent; fee kept as typed text.
CREATE TABLE IF NOT EXISTS endodonticsForm (
    id               INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID        INT UNSIGNED NOT NULL,
    pxSignature      MEDIUMTEXT   NULL,
    dentistSignature MEDIUMTEXT   NULL,
    signDate         DATE         NULL,
    fee              VARCHAR(64)  NULL,
    PRIMARY KEY (id),
    KEY idx_endodonticsform_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Dental prosthesis consent; package cost kept as typed text.
CREATE TABLE IF NOT EXISTS prosthesisForm (
    id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID   INT UNSIGNED NOT NULL,
    pxSignature MEDIUMTEXT   NULL,
    signDate    DATE         NULL,
    packageCost VARCHAR(64)  NULL,
    PRIMARY KEY (id),
    KEY idx_prosthesisform_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Braces removal consent (patient and dentist signatures).
CREATE TABLE IF NOT EXISTS bracesRemovalForm (
    id               INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID        INT UNSIGNED NOT NULL,
    pxSignature      MEDIUMTEXT   NULL,
    dentistSignature MEDIUMTEXT   NULL,
    signDate         DATE         NULL,
    PRIMARY KEY (id),
    KEY idx_bracesremovalform_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Lens warranty (optical patients).
CREATE TABLE IF NOT EXISTS opticalWarrantyForm (
    id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID   INT UNSIGNED NOT NULL,
    pxSignature MEDIUMTEXT   NULL,
    signDate    DATE         NULL,
    PRIMARY KEY (id),
    KEY idx_opticalwarrantyform_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Replacement eyeglasses acknowledgment (optical patients).
CREATE TABLE IF NOT EXISTS opticalReplacementForm (
    id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID   INT UNSIGNED NOT NULL,
    pxSignature MEDIUMTEXT   NULL,
    signDate    DATE         NULL,
    PRIMARY KEY (id),
    KEY idx_opticalreplacementform_patient (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
