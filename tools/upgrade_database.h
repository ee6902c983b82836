#pragma once

// velmora-tool upgrade-database [--user NAME]: brings the configured database
// to the schema version of this build. Returns the process's exit code.
int upgradeDatabase(int argc, char **argv);
