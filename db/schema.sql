SET NAMES utf8mb4;

-- ---------------------------------------------------------------------------
-- Velmora central database schema (MariaDB 10.11 / MySQL, InnoDB, utf8mb4).
--
-- The whole schema of the current version, for a new, empty database:
--     mariadb velmoradb < db/schema.sql
-- (velmora-tool upgrade-database and scripts/localdb load it into an empty
-- database themselves). Every statement is a plain CREATE, so loading it into
-- a database that already has tables stops at the first one. An existing
-- database is upgraded instead, by the steps in db/upgrades/: a change to this
-- file comes with a step that makes the same change (db/upgrades/README.md).
--
-- Conventions
--   * Every table is InnoDB: the client wraps entries, sales and deletions in
--     START TRANSACTION / COMMIT / ROLLBACK.
--   * Text is utf8mb4 with utf8mb4_general_ci (the collation the client sets on
--     its connection): name search, branch filters, frame numbers, branch and
--     item names compare without regard to letter case.  The only exception is
--     the user name (users.username, permissions.username), which is
--     utf8mb4_nopad_bin so that a user name matches byte for byte, letter case,
--     accents and trailing blanks included.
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
-- Schema version
-- ===========================================================================

-- The version of this schema, one row: the number of the last step of
-- db/upgrades/ that it includes. The program signs in only to a database of
-- the version it was built for; velmora-tool upgrade-database raises it.
CREATE TABLE schemaVersion (
    id      TINYINT UNSIGNED NOT NULL,
    version INT UNSIGNED     NOT NULL,
    PRIMARY KEY (id),
    CONSTRAINT schemaversion_one_row CHECK (id = 1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;


-- ===========================================================================
-- Application versions (written by the release process, read at sign-in)
-- ===========================================================================

-- Sign-in reads the newest row of its platform:
--   SELECT version, download_url FROM app_versions
--   WHERE platform = :platform ORDER BY id DESC LIMIT 1
CREATE TABLE app_versions (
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
CREATE TABLE branches (
    branchID INT UNSIGNED NOT NULL AUTO_INCREMENT,  -- keeps the list in creation order
    branch   VARCHAR(100) NOT NULL,
    PRIMARY KEY (branchID),
    UNIQUE KEY uq_branches_branch (branch)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per account.  username compares byte for byte (utf8mb4_nopad_bin,
-- which unlike utf8mb4_bin does not pad trailing blanks): two names that differ
-- only in letter case or in a trailing blank are two accounts, and every statement
-- that names a user touches that user alone.
-- password holds an Argon2id hash ('$argon2id$v=19$m=...,t=...,p=...$salt$hash')
-- or, for an account stored before hashing, the password as typed until its
-- next sign-in replaces it by the hash.
CREATE TABLE users (
    userID   INT UNSIGNED NOT NULL AUTO_INCREMENT,  -- keeps the list in creation order
    username VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL,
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
CREATE TABLE permissions (
    permissionID INT UNSIGNED NOT NULL AUTO_INCREMENT,
    department   VARCHAR(16)  NOT NULL,             -- 'Dental' or 'Optical'
    branch       VARCHAR(100) NOT NULL,             -- a branches.branch name
    username     VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL,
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
--               lists match one whole name between the separators:
--               CONCAT('/', branch, '/') LIKE '%/name/%' ESCAPE '!'.
--   ortho       'O' (orthodontic) or 'N-O'.
--   dentalChart the chart as compact JSON text; NULL until first saved.
-- The patient list pages newest first by key:
--   ... WHERE CONCAT('/', branch, '/') LIKE :branch ESCAPE '!'
--   [AND PatientID < :lastId] [AND name LIKE :search ESCAPE '!']
--   ORDER BY PatientID DESC LIMIT 50
-- Neither condition can use a B-tree (a whole name inside a '/'-joined list,
-- a name containing the text); the list takes its candidates from
-- patientBranches and patientTrigrams (below) and confirms them with these
-- conditions.  idx_patientinfo_name serves the duplicate check of the copy
-- between departments (name = :name AND ...).
CREATE TABLE patientinfo (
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
CREATE TABLE opticalPatientInfo (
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
-- DESC) and the entry counts; idx_..._branch_date_paid serves the reports by
-- branch and day/month and the joins of the day lists, and holds amountpaid
-- so that a branch's sums read the index alone (a branch with a month of
-- many thousand entries would otherwise fetch each row); idx_..._date serves
-- the day's sums of every branch (one day's entries instead of each
-- branch's whole history; bench/bench_reports).
CREATE TABLE TreatmentRecord (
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
    KEY idx_treatmentrecord_branch_date_paid (branch, treatmentdate, amountpaid),
    KEY idx_treatmentrecord_date (treatmentdate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Optical treatment entries; as TreatmentRecord with the encoder in
-- optometrist.  Frame and lens sales are entries whose proce reads
-- 'Buy frame: <qty> <frame number>' or
-- 'Buy lens: <qty>, Grade: <grade> Type: <type>', with amountpaid 0.
CREATE TABLE opticalTreatmentRecord (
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
    KEY idx_opticaltreatmentrecord_branch_date_paid (branch, treatmentdate, amountpaid),
    KEY idx_opticaltreatmentrecord_date (treatmentdate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Running balance of a dental patient: one row per patient (primary key on
-- PatientID), present exactly while the patient has entries; inserted with 0
-- and then changed only by balance = balance +/- amount.
CREATE TABLE PatientBalances (
    PatientID INT UNSIGNED  NOT NULL,               -- patientinfo.PatientID
    balance   DECIMAL(12,2) NOT NULL DEFAULT 0.00,
    PRIMARY KEY (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Running balance of an optical patient; as PatientBalances.
CREATE TABLE opticalPatientBalances (
    PatientID INT UNSIGNED  NOT NULL,               -- opticalPatientInfo.PatientID
    balance   DECIMAL(12,2) NOT NULL DEFAULT 0.00,
    PRIMARY KEY (PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;


-- ===========================================================================
-- Indexes of the patient list, kept by triggers
-- The list's branch filter (a whole name inside the '/'-joined BranchList)
-- and its name search (the text anywhere inside the name) cannot use a
-- B-tree on the patient table, so a search that matches few patients would
-- read the whole table.  Two tables per department serve them instead:
--   *Branches   one row per branch name of a patient (the BranchList split
--               at '/', the first 255 characters of each name);
--   *Trigrams   one row per three-character piece of a patient's name.
-- Both compare as the patient columns do (utf8mb4_general_ci: letter case
-- and accents ignored) but without trailing-space padding, so a row exists
-- once per piece as that collation tells pieces apart.  The list takes its
-- candidates from them and confirms each with the LIKE it used before, so
-- it shows exactly the same rows.  Triggers on the patient tables keep them
-- exact for every writer: registration, edits, the branch editor, copies,
-- deletions and any other client.  The name column holds at most 255
-- characters (253 pieces) and the BranchList at most 2000.
-- ===========================================================================

-- Dental patients: patientBranches and patientTrigrams, kept by the triggers below.
CREATE TABLE patientBranches (
    branch    VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- patientinfo.PatientID
    PRIMARY KEY (branch, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE patientTrigrams (
    tri       VARCHAR(3) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- patientinfo.PatientID
    PRIMARY KEY (tri, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TRIGGER patientinfo_insert_trigrams AFTER INSERT ON patientinfo FOR EACH ROW
    INSERT IGNORE INTO patientTrigrams (tri, PatientID)
    SELECT SUBSTRING(NEW.name, n.i, 3), NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name) - 2)
          SELECT i FROM n) AS n
    WHERE CHAR_LENGTH(NEW.name) >= 3;

CREATE TRIGGER patientinfo_insert_branches AFTER INSERT ON patientinfo FOR EACH ROW
    INSERT IGNORE INTO patientBranches (branch, PatientID)
    SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(NEW.branch, '/', n.k), '/', -1), 255), NEW.PatientID
    FROM (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(NEW.branch) - CHAR_LENGTH(REPLACE(NEW.branch, '/', '')))
          SELECT k FROM n) AS n
    WHERE NEW.branch IS NOT NULL;

-- An update that changes the name (byte for byte) or the key takes the old
-- pieces out and puts the new ones in; likewise for the branches.
CREATE TRIGGER patientinfo_update_trigrams_out AFTER UPDATE ON patientinfo FOR EACH ROW
    DELETE t FROM patientTrigrams AS t
    JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name) - 2)
          SELECT SUBSTRING(OLD.name, i, 3) COLLATE utf8mb4_general_nopad_ci AS tri FROM n) AS d ON t.tri = d.tri
    WHERE t.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER patientinfo_update_trigrams_in AFTER UPDATE ON patientinfo FOR EACH ROW
    FOLLOWS patientinfo_update_trigrams_out
    INSERT IGNORE INTO patientTrigrams (tri, PatientID)
    SELECT SUBSTRING(NEW.name, n.i, 3), NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name) - 2)
          SELECT i FROM n) AS n
    WHERE CHAR_LENGTH(NEW.name) >= 3
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER patientinfo_update_branches_out AFTER UPDATE ON patientinfo FOR EACH ROW
    FOLLOWS patientinfo_update_trigrams_in
    DELETE b FROM patientBranches AS b
    JOIN (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(OLD.branch) - CHAR_LENGTH(REPLACE(OLD.branch, '/', '')))
          SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(OLD.branch, '/', k), '/', -1), 255)
                 COLLATE utf8mb4_general_nopad_ci AS branch FROM n) AS d ON b.branch = d.branch
    WHERE b.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.branch <=> BINARY NEW.branch);

CREATE TRIGGER patientinfo_update_branches_in AFTER UPDATE ON patientinfo FOR EACH ROW
    FOLLOWS patientinfo_update_branches_out
    INSERT IGNORE INTO patientBranches (branch, PatientID)
    SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(NEW.branch, '/', n.k), '/', -1), 255), NEW.PatientID
    FROM (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(NEW.branch) - CHAR_LENGTH(REPLACE(NEW.branch, '/', '')))
          SELECT k FROM n) AS n
    WHERE NEW.branch IS NOT NULL
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.branch <=> BINARY NEW.branch);

CREATE TRIGGER patientinfo_delete_trigrams AFTER DELETE ON patientinfo FOR EACH ROW
    DELETE t FROM patientTrigrams AS t
    JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name) - 2)
          SELECT SUBSTRING(OLD.name, i, 3) COLLATE utf8mb4_general_nopad_ci AS tri FROM n) AS d ON t.tri = d.tri
    WHERE t.PatientID = OLD.PatientID;

CREATE TRIGGER patientinfo_delete_branches AFTER DELETE ON patientinfo FOR EACH ROW
    FOLLOWS patientinfo_delete_trigrams
    DELETE b FROM patientBranches AS b
    JOIN (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(OLD.branch) - CHAR_LENGTH(REPLACE(OLD.branch, '/', '')))
          SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(OLD.branch, '/', k), '/', -1), 255)
                 COLLATE utf8mb4_general_nopad_ci AS branch FROM n) AS d ON b.branch = d.branch
    WHERE b.PatientID = OLD.PatientID;

-- Optical patients: opticalPatientBranches and opticalPatientTrigrams, kept by the triggers below.
CREATE TABLE opticalPatientBranches (
    branch    VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- opticalPatientInfo.PatientID
    PRIMARY KEY (branch, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE opticalPatientTrigrams (
    tri       VARCHAR(3) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- opticalPatientInfo.PatientID
    PRIMARY KEY (tri, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TRIGGER opticalPatientInfo_insert_trigrams AFTER INSERT ON opticalPatientInfo FOR EACH ROW
    INSERT IGNORE INTO opticalPatientTrigrams (tri, PatientID)
    SELECT SUBSTRING(NEW.name, n.i, 3), NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name) - 2)
          SELECT i FROM n) AS n
    WHERE CHAR_LENGTH(NEW.name) >= 3;

CREATE TRIGGER opticalPatientInfo_insert_branches AFTER INSERT ON opticalPatientInfo FOR EACH ROW
    INSERT IGNORE INTO opticalPatientBranches (branch, PatientID)
    SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(NEW.branch, '/', n.k), '/', -1), 255), NEW.PatientID
    FROM (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(NEW.branch) - CHAR_LENGTH(REPLACE(NEW.branch, '/', '')))
          SELECT k FROM n) AS n
    WHERE NEW.branch IS NOT NULL;

-- An update that changes the name (byte for byte) or the key takes the old
-- pieces out and puts the new ones in; likewise for the branches.
CREATE TRIGGER opticalPatientInfo_update_trigrams_out AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    DELETE t FROM opticalPatientTrigrams AS t
    JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name) - 2)
          SELECT SUBSTRING(OLD.name, i, 3) COLLATE utf8mb4_general_nopad_ci AS tri FROM n) AS d ON t.tri = d.tri
    WHERE t.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER opticalPatientInfo_update_trigrams_in AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    FOLLOWS opticalPatientInfo_update_trigrams_out
    INSERT IGNORE INTO opticalPatientTrigrams (tri, PatientID)
    SELECT SUBSTRING(NEW.name, n.i, 3), NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name) - 2)
          SELECT i FROM n) AS n
    WHERE CHAR_LENGTH(NEW.name) >= 3
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER opticalPatientInfo_update_branches_out AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    FOLLOWS opticalPatientInfo_update_trigrams_in
    DELETE b FROM opticalPatientBranches AS b
    JOIN (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(OLD.branch) - CHAR_LENGTH(REPLACE(OLD.branch, '/', '')))
          SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(OLD.branch, '/', k), '/', -1), 255)
                 COLLATE utf8mb4_general_nopad_ci AS branch FROM n) AS d ON b.branch = d.branch
    WHERE b.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.branch <=> BINARY NEW.branch);

CREATE TRIGGER opticalPatientInfo_update_branches_in AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    FOLLOWS opticalPatientInfo_update_branches_out
    INSERT IGNORE INTO opticalPatientBranches (branch, PatientID)
    SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(NEW.branch, '/', n.k), '/', -1), 255), NEW.PatientID
    FROM (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(NEW.branch) - CHAR_LENGTH(REPLACE(NEW.branch, '/', '')))
          SELECT k FROM n) AS n
    WHERE NEW.branch IS NOT NULL
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.branch <=> BINARY NEW.branch);

CREATE TRIGGER opticalPatientInfo_delete_trigrams AFTER DELETE ON opticalPatientInfo FOR EACH ROW
    DELETE t FROM opticalPatientTrigrams AS t
    JOIN (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name) - 2)
          SELECT SUBSTRING(OLD.name, i, 3) COLLATE utf8mb4_general_nopad_ci AS tri FROM n) AS d ON t.tri = d.tri
    WHERE t.PatientID = OLD.PatientID;

CREATE TRIGGER opticalPatientInfo_delete_branches AFTER DELETE ON opticalPatientInfo FOR EACH ROW
    FOLLOWS opticalPatientInfo_delete_trigrams
    DELETE b FROM opticalPatientBranches AS b
    JOIN (WITH RECURSIVE n (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n
                                   WHERE k <= CHAR_LENGTH(OLD.branch) - CHAR_LENGTH(REPLACE(OLD.branch, '/', '')))
          SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(OLD.branch, '/', k), '/', -1), 255)
                 COLLATE utf8mb4_general_nopad_ci AS branch FROM n) AS d ON b.branch = d.branch
    WHERE b.PatientID = OLD.PatientID;


-- ===========================================================================
-- Short pieces of the names, kept by triggers
-- A search of one or two characters has no three-character piece; these
-- tables hold every one- and two-character piece of each name instead (same
-- collation as the other index tables), so such a search takes its
-- candidates from them.
-- ===========================================================================

CREATE TABLE patientShortPieces (
    piece     VARCHAR(2) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- patientinfo.PatientID
    PRIMARY KEY (piece, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TRIGGER patientinfo_insert_short_pieces AFTER INSERT ON patientinfo FOR EACH ROW
    INSERT IGNORE INTO patientShortPieces (piece, PatientID)
    SELECT d.piece, NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name))
          SELECT SUBSTRING(NEW.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(NEW.name)
          UNION ALL SELECT SUBSTRING(NEW.name, i, 2) FROM n WHERE i < CHAR_LENGTH(NEW.name)) AS d;

CREATE TRIGGER patientinfo_update_short_pieces_out AFTER UPDATE ON patientinfo FOR EACH ROW
    DELETE s FROM patientShortPieces AS s
    JOIN (SELECT piece COLLATE utf8mb4_general_nopad_ci AS piece
          FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name))
          SELECT SUBSTRING(OLD.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(OLD.name)
          UNION ALL SELECT SUBSTRING(OLD.name, i, 2) FROM n WHERE i < CHAR_LENGTH(OLD.name)) AS o) AS d ON s.piece = d.piece
    WHERE s.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER patientinfo_update_short_pieces_in AFTER UPDATE ON patientinfo FOR EACH ROW
    FOLLOWS patientinfo_update_short_pieces_out
    INSERT IGNORE INTO patientShortPieces (piece, PatientID)
    SELECT d.piece, NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name))
          SELECT SUBSTRING(NEW.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(NEW.name)
          UNION ALL SELECT SUBSTRING(NEW.name, i, 2) FROM n WHERE i < CHAR_LENGTH(NEW.name)) AS d
    WHERE NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER patientinfo_delete_short_pieces AFTER DELETE ON patientinfo FOR EACH ROW
    DELETE s FROM patientShortPieces AS s
    JOIN (SELECT piece COLLATE utf8mb4_general_nopad_ci AS piece
          FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name))
          SELECT SUBSTRING(OLD.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(OLD.name)
          UNION ALL SELECT SUBSTRING(OLD.name, i, 2) FROM n WHERE i < CHAR_LENGTH(OLD.name)) AS o) AS d ON s.piece = d.piece
    WHERE s.PatientID = OLD.PatientID;

CREATE TABLE opticalPatientShortPieces (
    piece     VARCHAR(2) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL,
    PatientID INT UNSIGNED NOT NULL,                -- opticalPatientInfo.PatientID
    PRIMARY KEY (piece, PatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TRIGGER opticalPatientInfo_insert_short_pieces AFTER INSERT ON opticalPatientInfo FOR EACH ROW
    INSERT IGNORE INTO opticalPatientShortPieces (piece, PatientID)
    SELECT d.piece, NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name))
          SELECT SUBSTRING(NEW.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(NEW.name)
          UNION ALL SELECT SUBSTRING(NEW.name, i, 2) FROM n WHERE i < CHAR_LENGTH(NEW.name)) AS d;

CREATE TRIGGER opticalPatientInfo_update_short_pieces_out AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    DELETE s FROM opticalPatientShortPieces AS s
    JOIN (SELECT piece COLLATE utf8mb4_general_nopad_ci AS piece
          FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name))
          SELECT SUBSTRING(OLD.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(OLD.name)
          UNION ALL SELECT SUBSTRING(OLD.name, i, 2) FROM n WHERE i < CHAR_LENGTH(OLD.name)) AS o) AS d ON s.piece = d.piece
    WHERE s.PatientID = OLD.PatientID
      AND NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER opticalPatientInfo_update_short_pieces_in AFTER UPDATE ON opticalPatientInfo FOR EACH ROW
    FOLLOWS opticalPatientInfo_update_short_pieces_out
    INSERT IGNORE INTO opticalPatientShortPieces (piece, PatientID)
    SELECT d.piece, NEW.PatientID
    FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(NEW.name))
          SELECT SUBSTRING(NEW.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(NEW.name)
          UNION ALL SELECT SUBSTRING(NEW.name, i, 2) FROM n WHERE i < CHAR_LENGTH(NEW.name)) AS d
    WHERE NOT (OLD.PatientID = NEW.PatientID AND BINARY OLD.name = BINARY NEW.name);

CREATE TRIGGER opticalPatientInfo_delete_short_pieces AFTER DELETE ON opticalPatientInfo FOR EACH ROW
    DELETE s FROM opticalPatientShortPieces AS s
    JOIN (SELECT piece COLLATE utf8mb4_general_nopad_ci AS piece
          FROM (WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CHAR_LENGTH(OLD.name))
          SELECT SUBSTRING(OLD.name, i, 1) AS piece FROM n WHERE i <= CHAR_LENGTH(OLD.name)
          UNION ALL SELECT SUBSTRING(OLD.name, i, 2) FROM n WHERE i < CHAR_LENGTH(OLD.name)) AS o) AS d ON s.piece = d.piece
    WHERE s.PatientID = OLD.PatientID;


-- ===========================================================================
-- Stock
-- ===========================================================================

-- Chain-wide dental supplies, one row per item name (no branch).  Adding an
-- existing name raises its Quantity instead of inserting; the name test is
-- case-insensitive, like the unique key.
CREATE TABLE dentalInventory (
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
CREATE TABLE opticalInventoryFrame (
    frameID     INT UNSIGNED  NOT NULL AUTO_INCREMENT,
    brand       VARCHAR(255)  NOT NULL,
    framenumber VARCHAR(100)  NOT NULL,             -- as typed, blanks included
    type        VARCHAR(255)  NOT NULL,
    quantity    INT           NOT NULL DEFAULT 0,
    price       DECIMAL(12,2) NOT NULL,             -- unit price
    branch      VARCHAR(100)  NOT NULL,
    PRIMARY KEY (frameID),
    UNIQUE KEY uq_opticalinventoryframe_number_branch (framenumber, branch),
    KEY idx_opticalinventoryframe_branch_number (branch, framenumber)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Lens stock: one line per lens key (type, grade) and branch.
--   type   lens type, a blank, coating      e.g. 'Progressive Blue, Photochromic'
--   grade  '<sph> Dsph = <cyl> Dcyl[ Add <add>]'  e.g. '+1.00 Dsph = -0.25 Dcyl Add 2.00'
-- (at most 32 characters each as the stock screen builds them).  Adding stock
-- for an existing key raises quantity; price is written once, at the insert.
CREATE TABLE opticalInventoryLens (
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
CREATE TABLE expenses (
    expenseId   INT UNSIGNED  NOT NULL AUTO_INCREMENT,
    expenseDate DATE          NOT NULL,             -- 'yyyy-MM-dd'
    purpose     TEXT          NOT NULL,             -- may be the empty text
    amount      DECIMAL(12,2) NOT NULL,
    addedBy     VARCHAR(255)  NOT NULL,             -- display name of the encoder
    branch      VARCHAR(100)  NOT NULL,
    PRIMARY KEY (expenseId),
    KEY idx_expenses_branch_date_amount (branch, expenseDate, amount)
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
CREATE TABLE medicalHistory (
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
CREATE TABLE orthoContract (
    id            INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID     INT UNSIGNED NOT NULL,
    pxSignature   MEDIUMTEXT   NULL,
    signDate      DATE         NULL,
    totalPackage  VARCHAR(64)  NULL,
    downpayment   VARCHAR(64)  NULL,
    monthly       VARCHAR(64)  NULL,
    treatmentTime VARCHAR(255) NULL,                -- estimated duration, free text
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_orthocontract_patient (PatientID),
    UNIQUE KEY uq_orthocontract_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Orthodontic informed consent for patients on the old contract.
CREATE TABLE oldOrthoPxConsent (
    id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID   INT UNSIGNED NOT NULL,
    pxSignature MEDIUMTEXT   NULL,
    signDate    DATE         NULL,
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_oldorthopxconsent_patient (PatientID),
    UNIQUE KEY uq_oldorthopxconsent_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Refusal of recommended treatment (treatment texts limited to 500 characters
-- on the screen).
CREATE TABLE refusalForm (
    id                   INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID            INT UNSIGNED NOT NULL,
    pxSignature          MEDIUMTEXT   NULL,
    signDate             DATE         NULL,
    dentistName          VARCHAR(255) NULL,
    recommTreatment      VARCHAR(500) NULL,
    treatmentPurpose     VARCHAR(500) NULL,
    treatmentBenefits    VARCHAR(500) NULL,
    treatmentRefuseRisks VARCHAR(500) NULL,
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_refusalform_patient (PatientID),
    UNIQUE KEY uq_refusalform_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Cosmetic treatment consent (patient and dentist signatures).
CREATE TABLE cosmeticForm (
    id               INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID        INT UNSIGNED NOT NULL,
    pxSignature      MEDIUMTEXT   NULL,
    dentistSignature MEDIUMTEXT   NULL,
    signDate         DATE         NULL,
    dentistName      VARCHAR(255) NULL,
    toothNumber      VARCHAR(255) NULL,             -- tooth number(s), free text
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_cosmeticform_patient (PatientID),
    UNIQUE KEY uq_cosmeticform_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- General informed consent (patient and dentist signatures).
CREATE TABLE consent (
    id               INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID        INT UNSIGNED NOT NULL,
    pxSignature      MEDIUMTEXT   NULL,
    dentistSignature MEDIUMTEXT   NULL,
    signDate         DATE         NULL,
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_consent_patient (PatientID),
    UNIQUE KEY uq_consent_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Tooth extraction and surgery consent; keeps the patient's name and age as
-- shown at signing.
CREATE TABLE surgeryForm (
    id               INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID        INT UNSIGNED NOT NULL,
    pxSignature      MEDIUMTEXT   NULL,
    dentistSignature MEDIUMTEXT   NULL,
    signDate         DATE         NULL,
    patientName      VARCHAR(255) NULL,
    dentistName      VARCHAR(255) NULL,
    age              INT          NULL,
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_surgeryform_patient (PatientID),
    UNIQUE KEY uq_surgeryform_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Endodontics (root canal) consent; fee kept as typed text.
CREATE TABLE endodonticsForm (
    id               INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID        INT UNSIGNED NOT NULL,
    pxSignature      MEDIUMTEXT   NULL,
    dentistSignature MEDIUMTEXT   NULL,
    signDate         DATE         NULL,
    fee              VARCHAR(64)  NULL,
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_endodonticsform_patient (PatientID),
    UNIQUE KEY uq_endodonticsform_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Dental prosthesis consent; package cost kept as typed text.
CREATE TABLE prosthesisForm (
    id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID   INT UNSIGNED NOT NULL,
    pxSignature MEDIUMTEXT   NULL,
    signDate    DATE         NULL,
    packageCost VARCHAR(64)  NULL,
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_prosthesisform_patient (PatientID),
    UNIQUE KEY uq_prosthesisform_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Braces removal consent (patient and dentist signatures).
CREATE TABLE bracesRemovalForm (
    id               INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID        INT UNSIGNED NOT NULL,
    pxSignature      MEDIUMTEXT   NULL,
    dentistSignature MEDIUMTEXT   NULL,
    signDate         DATE         NULL,
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_bracesremovalform_patient (PatientID),
    UNIQUE KEY uq_bracesremovalform_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Lens warranty (optical patients).
CREATE TABLE opticalWarrantyForm (
    id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID   INT UNSIGNED NOT NULL,
    pxSignature MEDIUMTEXT   NULL,
    signDate    DATE         NULL,
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_opticalwarrantyform_patient (PatientID),
    UNIQUE KEY uq_opticalwarrantyform_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Replacement eyeglasses acknowledgment (optical patients).
CREATE TABLE opticalReplacementForm (
    id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
    PatientID   INT UNSIGNED NOT NULL,
    pxSignature MEDIUMTEXT   NULL,
    signDate    DATE         NULL,
    -- one signed row per patient: unsigned rows carry NULL here and never clash
    signedPatientID INT UNSIGNED AS (IF(pxSignature IS NULL, NULL, PatientID)) PERSISTENT,
    PRIMARY KEY (id),
    KEY idx_opticalreplacementform_patient (PatientID),
    UNIQUE KEY uq_opticalreplacementform_signed (signedPatientID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;


-- ===========================================================================
-- Commit tokens of the database service
-- ===========================================================================

-- Every transaction of the program writes one row with a random token inside
-- itself. When the answer to its COMMIT is lost, the program ends the old
-- server thread and looks the token up on a new connection: present means
-- committed. Rows older than a day are deleted by the program.
CREATE TABLE commitTokens (
    token  CHAR(36)    CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
    madeAt DATETIME(6) NOT NULL,
    PRIMARY KEY (token),
    KEY idx_committokens_madeat (madeAt)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;


-- The version this file makes: the number of the last step in db/upgrades/.
INSERT INTO schemaVersion (id, version) VALUES (1, 8);
