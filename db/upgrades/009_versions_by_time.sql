SET NAMES utf8mb4;

-- Version 9: the version rows carry the time they were recorded, and sign-in
-- takes the one recorded last: on a cluster a newer row may get a lower key.
-- Rows stored before all get the time of this step, so among them the key
-- still decides, as it did.
ALTER TABLE app_versions
    ADD COLUMN IF NOT EXISTS recordedAt DATETIME(6) NOT NULL DEFAULT CURRENT_TIMESTAMP(6) AFTER download_url;
ALTER TABLE app_versions DROP KEY IF EXISTS idx_app_versions_platform;
ALTER TABLE app_versions ADD KEY IF NOT EXISTS idx_app_versions_recorded (platform, recordedAt);
