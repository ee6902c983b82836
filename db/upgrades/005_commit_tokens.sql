SET NAMES utf8mb4;

-- Version 5: the commit tokens with which the program settles a transaction
-- whose COMMIT answer was lost.
CREATE TABLE IF NOT EXISTS commitTokens (
    token  CHAR(36)    CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
    madeAt DATETIME(6) NOT NULL,
    PRIMARY KEY (token),
    KEY idx_committokens_madeat (madeAt)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
