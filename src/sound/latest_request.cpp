/*
 * A ticket is current only while the shared counter still exists and holds its number, which is
 * tested again on delivery.
 */
#include "sound/latest_request.h"

#include <QCoreApplication>

namespace corsalba::sound {

bool Ticket::isCurrent() const
{
    const std::shared_ptr<std::atomic<int>> latest = latest_.lock();
    return latest && latest->load() == number_;
}

void Ticket::deliver(std::function<void()> deliver, QObject* context) const
{
    if (!context)
        context = QCoreApplication::instance();
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context,
        [ticket = *this, deliver = std::move(deliver)] {
            if (ticket.isCurrent())
                deliver();
        },
        Qt::QueuedConnection);
}

Ticket LatestRequest::renew()
{
    // From 4, the counter becomes 5 and the new ticket carries 5, so ticket 4 is stale.
    return Ticket(latest_, ++*latest_);
}

} // namespace corsalba::sound
