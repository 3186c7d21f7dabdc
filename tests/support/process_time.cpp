#include "process_time.h"

#include <QDir>
#include <QFile>

namespace corsalba::testing {

qint64 processorNanosecondsOf(qint64 processId)
{
    // Each thread's schedstat begins with its time on a core, in nanoseconds.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(processId));
    qint64 total = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            total += schedstat.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

} // namespace corsalba::testing
