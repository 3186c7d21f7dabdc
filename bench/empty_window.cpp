// The yardstick for the game's start: an empty Qt Widgets window of the title screen's size,
// reporting when its first frame is painted, then quitting.
#include "first_frame.h"

#include "controls/units.h"
#include "screens/form2_title_layout.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    corsalba::bench::FirstFrameWatch watch([](qint64 nanoseconds) {
        std::printf("first_frame_ns %lld\n", static_cast<long long>(nanoseconds));
        QApplication::exit(0);
    });
    QWidget window;
    window.setFixedSize(corsalba::clientSizeInPixels(corsalba::layout::titleScreen()));
    window.show();
    return QApplication::exec();
}
