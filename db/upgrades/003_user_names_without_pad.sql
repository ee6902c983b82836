SET NAMES utf8mb4;

-- Version 3: user names compare byte for byte without padding, so that
-- 'Maria' and 'Maria ' are two accounts and a statement naming one touches it
-- alone (utf8mb4_bin ignored trailing blanks).
ALTER TABLE users
    MODIFY username VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL;
ALTER TABLE permissions
    MODIFY username VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL;
