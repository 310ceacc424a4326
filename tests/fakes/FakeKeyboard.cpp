// FakeKeyboard is header-only; this file keeps the fakes library's one
// translation unit per fake.
#include "FakeKeyboard.h"
