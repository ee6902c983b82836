SET NAMES utf8mb4;

-- Version 2: the schema's version is kept in the database. A database made
-- before versions were kept has no schemaVersion table and counts as version
-- 1; the upgrade records each step's version in this table after the step.
-- The table is made with its row in one statement: an upgrade cut off here
-- leaves either no table or a table that says version 1, never a table
-- without its row (which is what a fresh schema stopped half-way leaves).
CREATE TABLE IF NOT EXISTS schemaVersion (
    id      TINYINT UNSIGNED NOT NULL,
    version INT UNSIGNED     NOT NULL,
    PRIMARY KEY (id),
    CONSTRAINT schemaversion_one_row CHECK (id = 1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
IGNORE SELECT 1 AS id, 1 AS version;
