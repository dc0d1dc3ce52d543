#pragma once

#include <QColor>

// Syntax colours of the generated program on the code editor's background (#1e1e1e).
namespace codeLook {

inline const QColor keyword {0x56, 0x9c, 0xd6};
inline const QColor type {0x4e, 0xc9, 0xb0};
inline const QColor function {0xdc, 0xdc, 0xaa};
inline const QColor number {0xb5, 0xce, 0xa8};
inline const QColor string {0xce, 0x91, 0x78};
inline const QColor comment {0x6a, 0x99, 0x55};
inline const QColor preprocessor {0xc5, 0x86, 0xc0};

} // namespace codeLook
