#pragma once

#include <QObject>

// A callback that libmpv may call on any of its threads: runs `Method` on the receiver's thread.
template <class Receiver, void (Receiver::*Method)()> void CallOnItsThread(void* receiver)
{
    auto* object = static_cast<Receiver*>(receiver);
    QMetaObject::invokeMethod(
        object, [object] { (object->*Method)(); }, Qt::QueuedConnection);
}
