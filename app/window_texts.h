#pragma once
// The main window's texts that read the same in both languages (its caption, the file
// filters), and how a widget is given its caption.

#include <QString>
#include <QWidget>

namespace vorkal {

inline constexpr char kWindowCaption[] = "Vorkal Configurator v0.72";  // without the unsaved mark
// File dialog filters: "description|pattern" pairs.
inline constexpr char kSettingsFilter[] = "Setting Files (*.set)|*.set";
inline constexpr char kLogFilter[] =
    "Text Files (*.txt)|*.txt|KML file (*.kml)|*.kml|KML file with extruded patch (*.kml)|*.kml|"
    "GPX file (*.gpx)|*.gpx";

// Gives a widget its caption: the title of a group box, the text of a button or a label.
void SetCaption(QWidget* widget, const QString& text);

}  // namespace vorkal
