// QScintilla's headers, for code built without Qt's bare keywords
// (QT_NO_KEYWORDS: the compiler's state has a member called `emit`).
// QScintilla's headers still say `signals` and `slots`; they are spelled
// out while the headers are read.
#pragma once

#if defined(QT_NO_KEYWORDS) && !defined(signals)
#define CORVANE_QSCI_KEYWORDS
#define signals Q_SIGNALS
#define slots Q_SLOTS
#endif

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

#ifdef CORVANE_QSCI_KEYWORDS
#undef signals
#undef slots
#undef CORVANE_QSCI_KEYWORDS
#endif
