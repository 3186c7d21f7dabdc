/*
 * Takes the folder from CORSALBA_TEST_OUTPUT, or one under the temporary path when unset.
 */
#include "test_output.h"

#include <QDir>

namespace corsalba::testing {

QString outputFolder()
{
    QString folder = qEnvironmentVariable("CORSALBA_TEST_OUTPUT", QDir::tempPath() + "/corsalba-test-output");
    QDir().mkpath(folder);
    return folder;
}

} // namespace corsalba::testing
