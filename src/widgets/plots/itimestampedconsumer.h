#pragma once

#include <QString>
#include <QtPlugin>

// A widget that keeps values together with the time they belong to (the plots).
class ITimeStampedConsumer
{
public:
    virtual ~ITimeStampedConsumer() = default;
    // One value of the signal name at tSec seconds.
    virtual void setValueForSignalAt(const QString &name, double value, double tSec) = 0;
};

Q_DECLARE_INTERFACE(ITimeStampedConsumer, "polaxis.ITimeStampedConsumer")
