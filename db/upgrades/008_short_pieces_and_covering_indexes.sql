SET NAMES utf8mb4;

-- Version 8: the list's short searches and the reports' branch sums from indexes.
-- The branch indexes of the entry tables and of the expenses carry the summed
-- amount, so that a branch's month is summed from the index alone; the frame
-- stock's branch index carries the frame number its search looks at.
ALTER TABLE TreatmentRecord
    ADD KEY IF NOT EXISTS idx_treatmentrecord_branch_date_paid (branch, treatmentdate, amountpaid),
    DROP KEY IF EXISTS idx_treatmentrecord_branch_date;
ALTER TABLE opticalTreatmentRecord
    ADD KEY IF NOT EXISTS idx_opticaltreatmentrecord_branch_date_paid (branch, treatmentdate, amountpaid),
    DROP KEY IF EXISTS idx_opticaltreatmentrecord_branch_date;
ALTER TABLE expenses
    ADD KEY IF NOT EXISTS idx_expenses_branch_date_amount (branch, expenseDate, amount),
    DROP KEY IF EXISTS idx_expenses_branch_date;
ALTER TABLE opticalInventoryFrame
    ADD KEY IF NOT EXISTS idx_opticalinventoryframe_branch_number (branch, framenumber),
    DROP KEY IF EXISTS idx_opticalinventoryframe_branch;

-- The one- and two-character pieces of the names, kept by triggers, filled
-- from the patients already stored (a step run again refills what is missing).
CREATE TABLE IF NOT EXISTS patientShortPieces (
    piece     VARCHAR(2) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- patientinfo.PatientID
    PRIMARY KEY (piece, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TRIGGER IF NOT EXISTS patientinfo_insert_short_pieces AFTER INSERT ON patientinfo FOR EACH ROW
    INSERT IGNORE INTO patientShortPieces (piece, PatientID)
    SELECT d.piece, NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name))
          SELECT SUBSTRING(NEW.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(NEW.name)
          UNION ALL SELECT SUBSTRING(NEW.name, i, 2) FROM n WHERE i < CHAR_LENGTH(NEW.name)) AS d;

CREATE TRIGGER IF NOT EXISTS patientinfo_update_short_pieces_out AFTER UPDATE ON patientinfo FOR EACH ROW
    DELETE s FROM patientShortPieces AS s
    JOIN (SELECT piece COLLATE utf8mb4_general_nopad_ci AS piece
          FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name))
          SELECT SUBSTRING(OLD.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(OLD.name)
          UNION ALL SELECT SUBSTRING(OLD.name, i, 2) FROM n WHERE i < CHAR_LENGTH(OLD.name)) AS o) AS d ON s.piece = d.piece
    WHERE s.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER IF NOT EXISTS patientinfo_update_short_pieces_in AFTER UPDATE ON patientinfo FOR EACH ROW
    FOLLOWS patientinfo_update_short_pieces_out
    INSERT IGNORE INTO patientShortPieces (piece, PatientID)
    SELECT d.piece, NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name))
          SELECT SUBSTRING(NEW.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(NEW.name)
          UNION ALL SELECT SUBSTRING(NEW.name, i, 2) FROM n WHERE i < CHAR_LENGTH(NEW.name)) AS d
    WHERE NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER IF NOT EXISTS patientinfo_delete_short_pieces AFTER DELETE ON patientinfo FOR EACH ROW
    DELETE s FROM patientShortPieces AS s
    JOIN (SELECT piece COLLATE utf8mb4_general_nopad_ci AS piece
          FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name))
          SELECT SUBSTRING(OLD.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(OLD.name)
          UNION ALL SELECT SUBSTRING(OLD.name, i, 2) FROM n WHERE i < CHAR_LENGTH(OLD.name)) AS o) AS d ON s.piece = d.piece
    WHERE s.PatientID = OLD.PatientID;

INSERT IGNORE INTO patientShortPieces (piece, PatientID)
SELECT SUBSTRING(p.name, n.i, w.k), p.PatientID
FROM patientinfo AS p
JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 255) SELECT i FROM n) AS n
  ON n.i <= CHAR_LENGTH(p.name)
JOIN (SELECT 1 AS k UNION ALL SELECT 2) AS w ON n.i + w.k - 1 <= CHAR_LENGTH(p.name);

CREATE TABLE IF NOT EXISTS opticalPatientShortPieces (
    piece     VARCHAR(2) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- opticalPatientInfo.PatientID
    PRIMARY KEY (piece, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_insert_short_pieces AFTER INSERT ON opticalPatientInfo FOR EACH ROW
    INSERT IGNORE INTO opticalPatientShortPieces (piece, PatientID)
    SELECT d.piece, NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name))
          SELECT SUBSTRING(NEW.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(NEW.name)
          UNION ALL SELECT SUBSTRING(NEW.name, i, 2) FROM n WHERE i < CHAR_LENGTH(NEW.name)) AS d;

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_update_short_pieces_out AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    DELETE s FROM opticalPatientShortPieces AS s
    JOIN (SELECT piece COLLATE utf8mb4_general_nopad_ci AS piece
          FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name))
          SELECT SUBSTRING(OLD.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(OLD.name)
          UNION ALL SELECT SUBSTRING(OLD.name, i, 2) FROM n WHERE i < CHAR_LENGTH(OLD.name)) AS o) AS d ON s.piece = d.piece
    WHERE s.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_update_short_pieces_in AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    FOLLOWS opticalPatientInfo_update_short_pieces_out
    INSERT IGNORE INTO opticalPatientShortPieces (piece, PatientID)
    SELECT d.piece, NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name))
          SELECT SUBSTRING(NEW.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(NEW.name)
          UNION ALL SELECT SUBSTRING(NEW.name, i, 2) FROM n WHERE i < CHAR_LENGTH(NEW.name)) AS d
    WHERE NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER IF NOT EXISTS opticalPatientInfo_delete_short_pieces AFTER DELETE ON opticalPatientInfo FOR EACH ROW
    DELETE s FROM opticalPatientShortPieces AS s
    JOIN (SELECT piece COLLATE utf8mb4_general_nopad_ci AS piece
          FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name))
          SELECT SUBSTRING(OLD.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(OLD.name)
          UNION ALL SELECT SUBSTRING(OLD.name, i, 2) FROM n WHERE i < CHAR_LENGTH(OLD.name)) AS o) AS d ON s.piece = d.piece
    WHERE s.PatientID = OLD.PatientID;

INSERT IGNORE INTO opticalPatientShortPieces (piece, PatientID)
SELECT SUBSTRING(p.name, n.i, w.k), p.PatientID
FROM opticalPatientInfo AS p
JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 255) SELECT i FROM n) AS n
  ON n.i <= CHAR_LENGTH(p.name)
JOIN (SELECT 1 AS k UNION ALL SELECT 2) AS w ON n.i + w.k - 1 <= CHAR_LENGTH(p.name);
