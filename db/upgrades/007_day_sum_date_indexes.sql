SET NAMES utf8mb4;

-- Version 7: date indexes on the entry tables for the day's sums of every branch.
ALTER TABLE TreatmentRecord ADD KEY IF NOT EXISTS idx_treatmentrecord_date (treatmentdate);
ALTER TABLE opticalTreatmentRecord ADD KEY IF NOT EXISTS idx_opticaltreatmentrecord_date (treatmentdate);
