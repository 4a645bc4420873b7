import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// The home dashboard, and the page stack the kitchen board is pushed onto.
// Reading the counters starts the board store, which then keeps refreshing.
Item {
    id: home
    objectName: "KdsHomeScreen"

    readonly property alias controller: controller
    readonly property alias stack: stack
    // Built the first time it opens: start-up needs only the dashboard.
    property KdsSettingsDialog settingsDialog: null

    KdsHomeScreenController { id: controller }
    // Keeps the speed-of-service history recording while the board runs.
    KdsServiceStripController { id: serviceHistory }

    function openSettings() {
        if (!settingsDialog)
            settingsDialog = settingsComponent.createObject(home) as KdsSettingsDialog
        settingsDialog.showKdsSettingsModal()
    }
    function openBoard() {
        if (stack.depth === 1)
            stack.push(boardPage)
    }
    function openService() {
        if (stack.currentItem && stack.currentItem.objectName !== "kds-service-screen")
            stack.push(servicePage)
    }

    Component {
        id: boardPage
        KdsBoardScreen {
            expo: KdsRole.role === "expo"
            onHomeRequested: stack.pop()
            onSettingsRequested: home.openSettings()
            onServiceRequested: home.openService()
        }
    }
    Component {
        id: servicePage
        KdsServiceScreen {
            onBackRequested: stack.pop()
        }
    }

    // One settings dialog for the dashboard and the board over it.
    Component {
        id: settingsComponent
        KdsSettingsDialog {}
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: dashboard
    }
    // The pass works from the board: the expo opens on it, at start and when
    // the role becomes expo, a turn after the root settled so the board
    // keeps the keys.
    Timer {
        interval: 0
        running: KdsRole.role === "expo"
        onTriggered: home.openBoard()
    }

    Component {
        id: dashboard
        Rectangle {
            id: page
            objectName: "kdsHomeDashboard"
            color: AppColors.canvas

            readonly property real gap: KdsScale.current.s(20)
            readonly property real pad: KdsScale.current.s(28)

            Flickable {
                id: scroller
                anchors.fill: parent
                contentHeight: content.height + page.pad + KdsScale.current.s(84) + KdsScale.current.s(48)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Column {
                    id: content
                    x: page.pad
                    y: page.pad
                    width: scroller.width - 2 * page.pad
                    spacing: KdsScale.current.s(24)

                    Column {
                        spacing: KdsScale.current.s(4)
                        KdsText {
                            objectName: "kdsHomeTitle"
                            text: L10n.current.tr("kds_home_title")
                            textStyle: KdsType.emptyTitle
                            tone: AppColors.tokens.textPrimary
                            font.pixelSize: Math.round(KdsScale.current.s(30))
                        }
                        KdsText {
                            text: L10n.current.tr("kds_home_subtitle")
                            textStyle: KdsType.body
                            tone: AppColors.tokens.textSecondary
                            font.pixelSize: Math.round(KdsScale.current.s(17))
                        }
                    }

                    Flow {
                        id: sections
                        objectName: "kdsHomeSections"
                        width: content.width
                        spacing: page.gap
                        // As many equal columns of at least 300 as fit, 1 to 3.
                        readonly property int columns: Math.max(1, Math.min(3,
                            Math.floor((width + spacing) / (KdsScale.current.s(300) + spacing))))
                        readonly property real columnWidth: (width - (columns - 1) * spacing) / columns

                        KdsDashboardSection {
                            objectName: "kdsHomeKitchenSection"
                            width: sections.columnWidth
                            title: L10n.current.tr("kds_home_kitchen")
                            color: AppColors.kds.dashboardHeader
                            headerHeight: 60
                            rowHeight: 96
                            KdsDashboardRow {
                                objectName: "kdsHomeRowNew"
                                label: L10n.current.tr("kds_home_new_orders")
                                count: controller.newCount
                                showCount: true
                                countColor: AppColors.kds.dashboardNewCount
                                onTapped: home.openBoard()
                            }
                            KdsDashboardRow {
                                objectName: "kdsHomeRowCooking"
                                label: L10n.current.tr("status_cooking")
                                count: controller.cookingCount
                                showCount: true
                                countColor: AppColors.kds.dashboardCookingCount
                                onTapped: home.openBoard()
                            }
                            KdsDashboardRow {
                                objectName: "kdsHomeRowReady"
                                label: L10n.current.tr("status_ready")
                                count: controller.readyCount
                                showCount: true
                                countColor: AppColors.kds.dashboardReadyCount
                                onTapped: home.openBoard()
                            }
                        }

                        KdsDashboardSection {
                            objectName: "kdsHomeDishesSection"
                            width: sections.columnWidth
                            title: L10n.current.tr("kds_home_dishes")
                            color: AppColors.kds.dashboardDishesHeader
                            headerHeight: 60
                            rowHeight: 96
                            KdsDashboardRow {
                                objectName: "kdsHomeRowItems"
                                label: L10n.current.tr("kds_home_dish_list")
                                count: controller.dishCount
                                showCount: true
                                countColor: AppColors.kds.dashboardDishCount
                                onTapped: home.openBoard()
                            }
                            KdsDashboardRow {
                                objectName: "kdsHomeRowService"
                                label: L10n.current.tr("kds_service_title")
                                onTapped: home.openService()
                            }
                        }

                        KdsDashboardSection {
                            objectName: "kdsHomeCookSection"
                            width: sections.columnWidth
                            color: AppColors.brand
                            headerHeight: 96
                            rowHeight: 84
                            headerContent: Component {
                                Item {
                                    Column {
                                        anchors.centerIn: parent
                                        width: parent.width - KdsScale.current.s(32)
                                        spacing: KdsScale.current.s(4)
                                        KdsText {
                                            objectName: "kdsHomeCookName"
                                            width: parent.width
                                            horizontalAlignment: Text.AlignHCenter
                                            text: controller.cookName
                                            textStyle: KdsType.modalTitle
                                            tone: "white"
                                            color: "white"
                                            font.pixelSize: Math.round(KdsScale.current.s(24))
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                        KdsText {
                                            objectName: "kdsHomeSince"
                                            width: parent.width
                                            horizontalAlignment: Text.AlignHCenter
                                            text: controller.sinceText
                                            textStyle: KdsType.body
                                            tone: AppColors.kds.dashboardSince
                                            color: AppColors.kds.dashboardSince
                                            font.pixelSize: Math.round(KdsScale.current.s(17))
                                        }
                                    }
                                }
                            }
                            KdsDashboardRow {
                                objectName: "kdsHomeRowSettings"
                                label: L10n.current.tr("kds_nav_settings")
                                onTapped: home.openSettings()
                            }
                            KdsDashboardRow {
                                objectName: "kdsHomeRowLogout"
                                label: L10n.current.tr("entry_logout")
                                enabled: !controller.signingOut
                                onTapped: controller.signOut()
                            }
                        }
                    }
                }
            }

            // The orders button floats over the bottom-right corner.
            Rectangle {
                id: fab
                objectName: "kdsHomeOrdersFab"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: KdsScale.current.s(24)
                height: KdsScale.current.s(84)
                width: fabRow.implicitWidth + KdsScale.current.s(56)
                radius: height / 2
                color: fabArea.pressed ? Qt.darker(AppColors.brand, 1.12) : AppColors.brand

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: KdsScale.current.s(4)
                    z: -1
                    radius: parent.radius
                    color: AppColors.kds.fabShadow
                }

                RowLayout {
                    id: fabRow
                    anchors.centerIn: parent
                    spacing: KdsScale.current.s(14)
                    KdsGlyph {
                        name: "menu"
                        size: KdsScale.current.s(32)
                        color: "white"
                    }
                    KdsText {
                        text: L10n.current.tr("kds_home_orders_button")
                        textStyle: KdsType.modalTitle
                        tone: "white"
                        color: "white"
                        font.pixelSize: Math.round(KdsScale.current.s(24))
                        font.weight: 700
                    }
                    Rectangle {
                        objectName: "kdsHomeOrdersFabCount"
                        property alias text: fabCount.text
                        implicitWidth: Math.max(KdsScale.current.s(44), fabCount.implicitWidth + KdsScale.current.s(20))
                        implicitHeight: KdsScale.current.s(44)
                        radius: implicitHeight / 2
                        color: "white"
                        KdsText {
                            id: fabCount
                            anchors.centerIn: parent
                            text: controller.totalCount
                            textStyle: KdsType.button
                            tone: AppColors.brand
                            font.weight: 700
                            font.pixelSize: Math.round(KdsScale.current.s(22))
                        }
                    }
                }
                // The same button under a key the end-to-end probe reports.
                Item {
                    objectName: "kds-home-orders-fab"
                    anchors.fill: parent
                }
                MouseArea {
                    id: fabArea
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: home.openBoard()
                }
            }
        }
    }
}
