/*
 * Points the preferences store at a file in a temporary folder by setting an environment variable
 * and reloading the store. Any earlier value of the variable is remembered so the destructor can
 * put it back.
 */
#include "tests/support/preferences_sandbox.h"

#include "engine/utils/shared_pref/preferences.h"

#include <QtGlobal>

namespace velmora::test {

namespace {
const char kVariable[] = "VELMORA_PREFERENCES_FILE";
}

PreferencesSandbox::PreferencesSandbox() {
    if (!_dir.isValid())
        qFatal("preferences sandbox: no temporary folder: %s", qPrintable(_dir.errorString()));
    // Saved only when the variable is set, so an unset variable is unset again rather than set
    // empty.
    if (qEnvironmentVariableIsSet(kVariable))
        _before = qgetenv(kVariable);
    qputenv(kVariable, file().toUtf8());
    Preferences::store().reload();
}

PreferencesSandbox::~PreferencesSandbox() {
    if (_before) {
        qputenv(kVariable, *_before);
        Preferences::store().reload();
    } else {
        qunsetenv(kVariable);
    }
}

} // namespace velmora::test
