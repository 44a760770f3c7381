// TfrmRunningWinC: the small waiting window shown over a report form while a report is being
// opened for design or in the web viewer.
#pragma once

#include "controls/ZNForm.h"

namespace znp {

class TLabel;
class TAnimate;

class TfrmRunningWinC : public TZNForm {
public:
    ZNP_DECLARE_CLASS()
    using TZNForm::TZNForm;

#define KV_RUNNINGWIN_CONTROLS(X) X(TLabel, Label1) X(TAnimate, Animate1)
    KV_RUNNINGWIN_CONTROLS(ZNP_DECLARE_CONTROL)

    // The window has no border, so its bounds are its client area.
    static constexpr bool kBorderless = true;
    // The frame the animation rests on when it stops.
    static constexpr int kStopFrame = 8;

    // Places the window centred over its owner form (over the screen's origin without one).
    void CenterOverOwner();
    // Shows the window without making it modal, paints it at once and starts the animation.
    void ShowRunning();
};

void RegisterRunningWinClasses();

}  // namespace znp
