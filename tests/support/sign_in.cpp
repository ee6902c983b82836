/*
 * Writes a test account into the shared preferences store. The store is emptied first, role and
 * department are always written, and each optional field is written only when present, so its key
 * stays unset otherwise.
 */
#include "tests/support/sign_in.h"

#include "engine/utils/shared_pref/preferences.h"

namespace velmora::test {

void signIn(const Account &account) {
    Preferences &store = Preferences::store();
    store.clear();
    store.setText(QStringLiteral("role"), account.role);
    store.setText(QStringLiteral("department"), account.department);
    if (account.name)
        store.setText(QStringLiteral("name"), *account.name);
    if (account.pxID)
        store.setText(QStringLiteral("pxID"), *account.pxID);
    if (account.dental)
        store.setList(QStringLiteral("dentalPermissions"), *account.dental);
    if (account.optical)
        store.setList(QStringLiteral("opticalPermissions"), *account.optical);
}

} // namespace velmora::test
