// The bitmap button with its state in reach of the tests.
#pragma once
#include "controls/CSkinButton.h"

namespace skintest {

class ProbeButton : public CSkinButton {
public:
    using CSkinButton::m_bEdge;
    using CSkinButton::m_bSeeThrough;
    using CSkinButton::m_clrFace;
    using CSkinButton::m_dcUnder;
    using CSkinButton::m_faceHot;
    using CSkinButton::m_faceRest;
    using CSkinButton::m_hPointer;
};

}  // namespace skintest
