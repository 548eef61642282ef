#pragma once
// The status bar's activity lights: "Busy" while a logger operation runs, "Link"
// while a connection is up, "Data" blinking as the link carries data.

#include <QWidget>
#include <QStringList>
#include <vector>

class QTimer;

class TActivityLights : public QWidget {
public:
    explicit TActivityLights(QWidget* parent);
    void SetBusy(bool on);
    void SetLink(bool on);
    // Lights "Data" for a moment.
    void Blink();
    bool Lit(int light) const { return FLit[light]; }
    QSize sizeHint() const override;

    enum { lBusy, lLink, lData };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Set(int light, bool on);
    std::vector<bool> FLit;
    QStringList FNames;
    QTimer* FBlinkOff;
};
