// Carrying out one checked step on the machine.
#pragma once
#include "engine/Script.h"

namespace worklane {

// What a step reports while it works: the item it is at, how far a long
// copy has got, and a chance to keep the thread's windows answering.
class StepObserver {
public:
    virtual void Item(const std::string& text) = 0;
    virtual void Fraction(ULONGLONG done, ULONGLONG total) = 0;
    virtual void Pump() = 0;

protected:
    ~StepObserver() = default;
};

// One line for the progress window: "Copying C:\...\readme.txt".
std::string DescribeStep(const Step& step);

// FALSE, with failure's details and reason filled in, when the step could
// not be done; whatever it did before the failure stays done.
bool RunStep(const Step& step, StepObserver& observer, Failure& failure);

}  // namespace worklane
