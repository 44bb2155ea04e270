// A paint device that draws nothing and writes one normalised line per
// primitive it receives (device coordinates rounded to whole pixels, music
// glyphs as their codes), so that drawing can be compared as text.
#pragma once

#include <QPaintDevice>
#include <QString>
#include <QStringList>

#include <memory>

namespace mvd {

class TRecordingEngine;

class TRecordingDevice : public QPaintDevice {
public:
    explicit TRecordingDevice(int width = 4000, int height = 4000);
    ~TRecordingDevice() override;

    QPaintEngine* paintEngine() const override;

    const QStringList& Lines() const { return lines_; }
    QString Text() const { return lines_.join(u'\n'); }
    void Clear() { lines_.clear(); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int width_;
    int height_;
    QStringList lines_;
    std::unique_ptr<TRecordingEngine> engine_;
};

} // namespace mvd
