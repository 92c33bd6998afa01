#pragma once
// The toolbar's button images, 23 x 15 pixels each, drawn by the program: vector drawings,
// rendered for the device pixel ratio of the screen they are shown on.

#include <QIcon>
#include <QSize>

namespace vantle {

inline constexpr QSize kToolbarImageSize{23, 15};

// The image of a toolbar command (57601, 32771, 32772, 32775, 32776, 32777, 32781, 32785, 57664).
QIcon ToolbarImage(int command);

}  // namespace vantle
