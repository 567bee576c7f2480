#include "HomeViewModel.h"

HomeViewModel::HomeViewModel(QObject *parent)
    : QObject(parent)
{}

QColor HomeViewModel::backgroundColor() const
{
    // The light theme's page background until the design service provides the variant's.
    return QColor(0xFF, 0xFF, 0xFF);
}
