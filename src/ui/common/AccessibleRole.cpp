#include "common/AccessibleRole.hpp"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace tessivor::ui {

namespace {
constexpr const char* kRoleProperty = "tessivorAccessibleRole";

// Asked for every object before Qt's own interfaces; answers only for the
// widgets given a role.
QAccessibleInterface* withGivenRole(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    const QVariant role = object->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}
} // namespace

void presentAs(QWidget* widget, QAccessible::Role role) {
    static const bool installed = (QAccessible::installFactory(withGivenRole), true);
    (void)installed;
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}

} // namespace tessivor::ui
