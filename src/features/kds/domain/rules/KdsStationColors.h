#pragma once

#include <QString>

#include <optional>

// Station colours come as "#RRGGBB" texts from the server. The station picker
// and the settings dialog read them differently on purpose: the picker
// forgives a missing or misplaced "#" and always draws a dot; the settings
// dialog shows a colour square only for a well-formed code.

inline constexpr quint32 kdsBrandGreen = 0xFF38A169;

// Station picker: the first "#" anywhere is dropped, the rest must be exactly
// six hexadecimal digits.
std::optional<quint32> kdsPickerStationColor(const QString &color);

// The picker's dot colour: the station's colour, else the brand green.
quint32 kdsPickerStationDotColor(const QString &color);

// Settings dialog: exactly "#" followed by six hexadecimal digits.
std::optional<quint32> kdsSettingsStationColor(const QString &color);
