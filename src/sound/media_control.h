#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace corsalba {

class SequencerDevice;
class SoundSystem;

// A sound channel: an invisible media control bound to one MIDI file. Handlers drive it
// only by command words; a command that cannot be carried out fails silently. Every rule of
// what a command does lives here; the device under it only plays and stops.
class MediaControl : public QObject {
    Q_OBJECT
public:
    // The notification code of a play that reached the end of its file.
    static constexpr int kNotifySuccessful = 1;

    // fileName as the layout writes it (the drive-letter media folder included).
    MediaControl(QString name, QString fileName, SoundSystem& sound, QObject* parent = nullptr);
    ~MediaControl() override; // closes the channel: no note is left hanging

    const QString& name() const { return name_; }
    const QString& fileName() const { return fileName_; }

    // "Open", "Play", "Stop" or "Close"; any other word is ignored.
    void setCommand(QStringView word);

    // In ticks; 0 and 0 until the file has loaded.
    qint32 position() const;
    qint32 length() const { return length_; }
    // Makes the next "Play" start here; applies to that play only.
    void setFrom(qint32 startPoint);

    bool isOpen() const { return open_; }
    bool isPlaying() const { return playing_; }

signals:
    // Raised on the user-interface thread, after the handler that sent the command returned.
    void done(int notifyCode);
    // Every command word received ("Open", "Play", "Stop", "Close"), whether it did
    // anything or not.
    void commanded(const QString& word);

private:
    void open();
    void play();
    void stop();
    void close();

    void fileReady(qint32 lengthTicks);
    void playReachedEnd();
    // Where a play wanted from there starts: within the file, and at the start again
    // instead of at its end.
    qint32 startOf(qint32 wanted) const;
    void startPlayer(qint32 from);
    void holdPosition(); // keeps the position where the player is now

    QString name_;
    QString fileName_;

    bool open_ = false;
    bool ready_ = false;   // the file has loaded; length_ holds its length
    bool playing_ = false; // a play is wanted; it waits for the file when not ready
    bool playerRunning_ = false; // the device plays, neither stopped nor at the end
    qint32 length_ = 0;
    qint32 heldPosition_ = 0; // the position while the player is not running
    std::optional<qint32> startPoint_;

    std::unique_ptr<SequencerDevice> device_; // last: gone before the state it reports to
};

} // namespace corsalba
