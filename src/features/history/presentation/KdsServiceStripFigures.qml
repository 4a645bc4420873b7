pragma ComponentBehavior: Bound
import QtQuick
import Kds

// The status strip's speed-of-service figures: the average time to ready of
// the last 30 minutes and today's late tickets, as large as the clock. Each
// hides while there is nothing to tell; a tap opens Speed of service.
Item {
    id: figures
    objectName: "kds-strip-service"
    signal tapped()
    readonly property alias controller: ctl

    visible: ctl.averageShown || ctl.lateShown
    implicitWidth: visible ? row.implicitWidth + KdsScale.current.s(16) : 0
    implicitHeight: KdsScale.current.s(34)

    KdsServiceStripController { id: ctl }

    Rectangle {
        anchors.centerIn: parent
        width: parent.width
        height: KdsScale.current.s(26)
        radius: KdsScale.current.s(4)
        color: area.pressed ? AppColors.alpha(AppColors.onBrand, 0.25) : AppColors.alpha(AppColors.onBrand, 0.12)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: KdsScale.current.s(12)
        KdsIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "schedule"
            size: KdsScale.current.s(16)
            color: AppColors.onBrand
        }
        KdsText {
            objectName: "kds-strip-service-average"
            anchors.verticalCenter: parent.verticalCenter
            visible: ctl.averageShown
            text: L10n.current.tr("kds_service_strip_average", { time: ctl.averageText })
            textStyle: KdsType.stripTitle
            tone: AppColors.onBrand
            font.pixelSize: Math.round(KdsScale.current.s(16))
            font.weight: 700
        }
        KdsText {
            objectName: "kds-strip-service-late"
            anchors.verticalCenter: parent.verticalCenter
            visible: ctl.lateShown
            text: L10n.current.tr("kds_service_strip_late", { count: ctl.lateCount })
            textStyle: KdsType.stripTitle
            tone: ctl.lateCount > 0 ? AppColors.amber : AppColors.onBrand
            font.pixelSize: Math.round(KdsScale.current.s(16))
            font.weight: 700
        }
    }
    // Finger-sized although the strip is thin.
    MouseArea {
        id: area
        anchors.centerIn: parent
        width: parent.width
        height: KdsScale.current.s(44)
        onClicked: figures.tapped()
    }
}
