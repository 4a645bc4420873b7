import QtQuick
import Kds

// The outline of a dashboard row: left, bottom and right hairlines only, so
// stacked rows share one line and a section reads as one card.
Item {
    Rectangle { width: 1; height: parent.height; color: AppColors.border }
    Rectangle { x: parent.width - 1; width: 1; height: parent.height; color: AppColors.border }
    Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: AppColors.border }
}
