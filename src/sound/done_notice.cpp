/*
 * Queues the callback for the context object's thread and compares generations only on arrival, so
 * a renewal made meanwhile still drops the notice.
 */
#include "sound/done_notice.h"

namespace corsalba::sound {

DoneNotice::DoneNotice(std::function<void()> deliver) : deliver_(std::move(deliver)) {}

int DoneNotice::renew()
{
    return ++generation_;
}

void DoneNotice::post(int generation)
{
    QMetaObject::invokeMethod(
        &context_,
        [this, generation] {
            if (generation == generation_.load())
                deliver_();
        },
        Qt::QueuedConnection);
}

} // namespace corsalba::sound
