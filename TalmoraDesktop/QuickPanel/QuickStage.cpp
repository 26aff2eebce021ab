/*
 * Stores the controller by reference, so it must outlive the stage.
 */
#include "QuickPanel/QuickStage.h"

namespace talmora {

QuickStage::QuickStage(QuickTransformController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
}

} // namespace talmora
