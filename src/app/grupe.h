#pragma once
// What the palettes and the groups share from their "###" settings memos.

#include <QString>

// One entry of a "###" settings memo: its code, whether its services travel, its activities
// (the groups'; the palettes leave them empty).
struct tipGrupaStr {
    QString grupa;
    bool storitve = false;
    QString aktivnosti;
};
