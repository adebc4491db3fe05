#pragma once

// The program's own icon, built into the program in the sizes of data/icons/.

#include <QIcon>

QIcon vorbelIcon();
