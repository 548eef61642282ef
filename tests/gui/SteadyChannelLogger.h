#pragma once
// A simulated KB16 on a pseudo-terminal with one channel holding a steady 1 V,
// and a main window on a scratch folder whose address bar points at it: the
// live-reading windows read a value they can check exactly.

#include <filesystem>

#include "GuiFixture.h"
#include "support/SimLink.h"

inline TSimScenario SteadyChannelKb16(int steadyChannel) {
    TSimScenario sc = SmallKb16();
    sc.Channels = {1, 2, steadyChannel};
    sc.Signals[steadyChannel].Mean = 1.0;
    sc.Signals[steadyChannel].Amplitude = 0;
    sc.Signals[steadyChannel].Noise = 0;
    return sc;
}

inline TSimServerOptions OnPseudoTerminal() {
    TSimServerOptions options;
    options.Pty = true;
    return options;
}

struct TSteadyChannelWindow {
    TScratchFolder Scratch;
    TSimServerThread Sim;
    TMainWindow Window;

    explicit TSteadyChannelWindow(int steadyChannel)
        : Sim(SteadyChannelKb16(steadyChannel), OnPseudoTerminal()), Window(ScratchSetup(Scratch, edFull)) {
        Window.show();
        Window.SetAddressText(QString::fromStdString("G1" + Sim.PtyPath()));
    }
    std::filesystem::path Project() { return Window.Projects().ActiveProjectPath; }
};
