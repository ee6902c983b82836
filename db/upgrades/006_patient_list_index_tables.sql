SET NAMES utf8mb4;

-- Version 6: the patient list's index tables (one row per branch name of a
-- patient, one per three-character piece of the name) and the triggers that
-- keep them in step with the patient tables, filled from the patients already
-- stored. The fill reads every patient: on a large database it takes minutes.

-- Dental patients: patientBranches and patientTrigrams, kept by the triggers below.
CREATE TABLE IF NOT EXISTS patientBranches (
    branch    VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- patientinfo.PatientID
    PRIMARY KEY (branch, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS patientTrigrams (
    tri       VARCHAR(3) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- patientinfo.PatientID
    PRIMARY KEY (tri, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TRIGGER IF NOT EXISTS patientinfo_insert_trigrams AFTER INSERT ON patientinfo FOR EACH ROW
    INSERT IGNORE INTO patientTrigrams (tri, PatientID)
    SELECT SUBSTRING(NEW.name, n.i, 3), NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name) - 2)
          SELECT i FROM n) AS n
    WHERE CHAR_LENGTH(NEW.name) >= 3;

CREATE TRIGGER IF NOT EXISTS patientinfo_insert_branches AFTER INSERT ON patientinfo FOR EACH ROW
    INSERT IGNORE INTO patientBranches (branch, PatientID)
    SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(NEW.branch, '/', n.k), '/', -1), 255), NEW.PatientID
    FROM (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(NEW.branch) - CHAR_LENGTH(REPLACE(NEW.branch, '/', '')))
          SELECT k FROM n) AS n
    WHERE NEW.branch IS NOT NULL;

-- An update that changes the name (byte for byte) or the key takes the old
-- pieces out and puts the new ones in; likewise for the branches.
CREATE TRIGGER IF NOT EXISTS patientinfo_update_trigrams_out AFTER UPDATE ON patientinfo FOR EACH ROW
    DELETE t FROM patientTrigrams AS t
    JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name) - 2)
          SELECT SUBSTRING(OLD.name, i, 3) COLLATE utf8mb4_general_nopad_ci AS tri FROM n) AS d ON t.tri = d.tri
    WHERE t.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER IF NOT EXISTS patientinfo_update_trigrams_in AFTER UPDATE ON patientinfo FOR EACH ROW
    FOLLOWS patientinfo_update_trigrams_out
    INSERT IGNORE INTO patientTrigrams (tri, PatientID)
    SELECT SUBSTRING(NEW.name, n.i, 3), NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name) - 2)
          SELECT i FROM n) AS n
    WHERE CHAR_LENGTH(NEW.name) >= 3
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER IF NOT EXISTS patientinfo_update_branches_out AFTER UPDATE ON patientinfo FOR EACH ROW
    FOLLOWS patientinfo_update_trigrams_in
    DELETE b FROM patientBranches AS b
    JOIN (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(OLD.branch) - CHAR_LENGTH(REPLACE(OLD.branch, '/', '')))
          SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(OLD.branch, '/', k), '/', -1), 255)
                 COLLATE utf8mb4_general_nopad_ci AS branch FROM n) AS d ON b.branch = d.branch
    WHERE b.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.branch <=> BINARY NEW.branch);

CREATE TRIGGER IF NOT EXISTS patientinfo_update_branches_in AFTER UPDATE ON patientinfo FOR EACH ROW
    FOLLOWS patientinfo_update_branches_out
    INSERT IGNORE INTO patientBranches (branch, PatientID)
    SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(NEW.branch, '/', n.k), '/', -1), 255), NEW.PatientID
    FROM (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(NEW.branch) - CHAR_LENGTH(REPLACE(NEW.branch, '/', '')))
          SELECT k FROM n) AS n
    WHERE NEW.branch IS NOT NULL
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.branch <=> BINARY NEW.branch);

CREATE TRIGGER IF NOT EXISTS patientinfo_delete_trigrams AFTER DELETE ON patientinfo FOR EACH ROW
    DELETE t FROM patientTrigrams AS t
    JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name) - 2)
          SELECT SUBSTRING(OLD.name, i, 3) COLLATE utf8mb4_general_nopad_ci AS tri FROM n) AS d ON t.tri = d.tri
    WHERE t.PatientID = OLD.PatientID;

CREATE TRIGGER IF NOT EXISTS patientinfo_delete_branches AFTER DELETE ON patientinfo FOR EACH ROW
    FOLLOWS patientinfo_delete_trigrams
    DELETE b FROM patientBranches AS b
    JOIN (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(OLD.branch) - CHAR_LENGTH(REPLACE(OLD.branch, '/', '')))
          SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(OLD.branch, '/', k), '/', -1), 255)
                 COLLATE utf8mb4_general_nopad_ci AS branch FROM n) AS d ON b.branch = d.branch
    WHERE b.PatientID = OLD.PatientID;

-- Filled from the patients already stored, whatever the tables hold: rows
-- that are there (from triggers of desks that registered patients while an
-- interrupted step waited to run again, or from before versions were kept)
-- stay, the missing ones are added.
INSERT IGNORE INTO patientTrigrams (tri, PatientID)
SELECT SUBSTRING(p.name, n.i, 3), p.PatientID
FROM patientinfo AS p
JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 253) SELECT i FROM n) AS n
  ON n.i <= CHAR_LENGTH(p.name) - 2;

INSERT IGNORE INTO patientBranches (branch, PatientID)
SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(p.branch, '/', n.k), '/', -1), 255), p.PatientID
FROM patientinfo AS p
JOIN (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 2001) SELECT k FROM n) AS n
  ON n.k <= CHAR_LENGTH(p.branch) - CHAR_LENGTH(REPLACE(p.branch, '/', '')) + 1;

-- Optical patients: opticalPatientBranches and opticalPatientTrigrams, kept by the triggers below.
CREATE TABLE IF NOT EXISTS opticalPatientBranches (
    branch    VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- opticalPatientInfo.PatientID
    PRIMARY KEY (branch, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS opticalPatientTrigrams (
    tri       VARCHAR(3) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- opticalPatientInfo.PatientID
    PRIMARY KEY (tri, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_insert_trigrams AFTER INSERT ON opticalPatientInfo FOR EACH ROW
    INSERT IGNORE INTO opticalPatientTrigrams (tri, PatientID)
    SELECT SUBSTRING(NEW.name, n.i, 3), NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name) - 2)
          SELECT i FROM n) AS n
    WHERE CHAR_LENGTH(NEW.name) >= 3;

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_insert_branches AFTER INSERT ON opticalPatientInfo FOR EACH ROW
    INSERT IGNORE INTO opticalPatientBranches (branch, PatientID)
    SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(NEW.branch, '/', n.k), '/', -1), 255), NEW.PatientID
    FROM (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(NEW.branch) - CHAR_LENGTH(REPLACE(NEW.branch, '/', '')))
          SELECT k FROM n) AS n
    WHERE NEW.branch IS NOT NULL;

-- An update that changes the name (byte for byte) or the key takes the old
-- pieces out and puts the new ones in; likewise for the branches.
CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_update_trigrams_out AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    DELETE t FROM opticalPatientTrigrams AS t
    JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name) - 2)
          SELECT SUBSTRING(OLD.name, i, 3) COLLATE utf8mb4_general_nopad_ci AS tri FROM n) AS d ON t.tri = d.tri
    WHERE t.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_update_trigrams_in AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    FOLLOWS opticalPatientInfo_update_trigrams_out
    INSERT IGNORE INTO opticalPatientTrigrams (tri, PatientID)
    SELECT SUBSTRING(NEW.name, n.i, 3), NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name) - 2)
          SELECT i FROM n) AS n
    WHERE CHAR_LENGTH(NEW.name) >= 3
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_update_branches_out AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    FOLLOWS opticalPatientInfo_update_trigrams_in
    DELETE b FROM opticalPatientBranches AS b
    JOIN (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(OLD.branch) - CHAR_LENGTH(REPLACE(OLD.branch, '/', '')))
          SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(OLD.branch, '/', k), '/', -1), 255)
                 COLLATE utf8mb4_general_nopad_ci AS branch FROM n) AS d ON b.branch = d.branch
    WHERE b.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.branch <=> BINARY NEW.branch);

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_update_branches_in AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    FOLLOWS opticalPatientInfo_update_branches_out
    INSERT IGNORE INTO opticalPatientBranches (branch, PatientID)
    SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(NEW.branch, '/', n.k), '/', -1), 255), NEW.PatientID
    FROM (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(NEW.branch) - CHAR_LENGTH(REPLACE(NEW.branch, '/', '')))
          SELECT k FROM n) AS n
    WHERE NEW.branch IS NOT NULL
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.branch <=> BINARY NEW.branch);

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_delete_trigrams AFTER DELETE ON opticalPatientInfo FOR EACH ROW
    DELETE t FROM opticalPatientTrigrams AS t
    JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name) - 2)
          SELECT SUBSTRING(OLD.name, i, 3) COLLATE utf8mb4_general_nopad_ci AS tri FROM n) AS d ON t.tri = d.tri
    WHERE t.PatientID = OLD.PatientID;

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_delete_branches AFTER DELETE ON opticalPatientInfo FOR EACH ROW
    FOLLOWS opticalPatientInfo_delete_trigrams
    DELETE b FROM opticalPatientBranches AS b
    JOIN (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(OLD.branch) - CHAR_LENGTH(REPLACE(OLD.branch, '/', '')))
          SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(OLD.branch, '/', k), '/', -1), 255)
                 COLLATE utf8mb4_general_nopad_ci AS branch FROM n) AS d ON b.branch = d.branch
    WHERE b.PatientID = OLD.PatientID;

-- Filled from the patients already stored, whatever the tables hold: rows
-- that are there (from triggers of desks that registered patients while an
-- interrupted step waited to run again, or from before versions were kept)
-- stay, the missing ones are added.
INSERT IGNORE INTO opticalPatientTrigrams (tri, PatientID)
SELECT SUBSTRING(p.name, n.i, 3), p.PatientID
FROM opticalPatientInfo AS p
JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 253) SELECT i FROM n) AS n
  ON n.i <= CHAR_LENGTH(p.name) - 2;

INSERT IGNORE INTO opticalPatientBranches (branch, PatientID)
SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(p.branch, '/', n.k), '/', -1), 255), p.PatientID
FROM opticalPatientInfo AS p
JOIN (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 2001) SELECT k FROM n) AS n
  ON n.k <= CHAR_LENGTH(p.branch) - CHAR_LENGTH(REPLACE(p.branch, '/', '')) + 1;
