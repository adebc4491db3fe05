#pragma once

// config.cfg holds passwords (the phone's admin login, the MQTT broker's). Every part of the
// program that writes the file goes through SaveConfigFile, so that once any of them has a
// value the file is readable and writable by its owner only, whichever part writes it.

#include "app/core/ini_file.h"

#include <QString>

// True when one of the file's password keys has a value.
bool ConfigHoldsPassword(const IniFile& ini);

// Saves ini to path atomically; owner-only (0600) when it holds a password.
bool SaveConfigFile(const IniFile& ini, const QString& path, QString* error = nullptr);
