#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>

namespace corsalba {

class SequencerDevice;

// A sound channel: an invisible media control bound to one MIDI file. Handlers drive it
// only by command words; a command that cannot be carried out fails silently.
class MediaControl : public QObject {
    Q_OBJECT
public:
    // fileName as the layout writes it (the drive-letter media folder included).
    MediaControl(QString name, QString fileName, QObject* parent = nullptr);
    ~MediaControl() override; // closes the channel: no note is left hanging

    const QString& name() const { return name_; }
    const QString& fileName() const { return fileName_; }

    // "Open", "Play", "Stop" or "Close"; any other word is ignored.
    void setCommand(QStringView word);

    qint32 position() const;
    qint32 length() const;
    // Makes the next "Play" start here; applies to that play only.
    void setFrom(qint32 startPoint);

    bool isOpen() const;
    bool isPlaying() const;

signals:
    // Raised on the user-interface thread, after the handler that sent the command returned.
    void done(int notifyCode);

private:
    QString name_;
    QString fileName_;
    std::unique_ptr<SequencerDevice> device_;
};

} // namespace corsalba
