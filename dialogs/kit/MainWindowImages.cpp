/*
 * Keeps one replaceable icon provider, which returns null icons until replaced, and forwards each
 * index lookup to it.
 */
#include "MainWindowImages.h"

namespace mvd {

std::function<QIcon(int index)>& MainWindowImageList()
{
    static std::function<QIcon(int)> images = [](int) { return QIcon(); };
    return images;
}

QIcon MainWindowImage(int index)
{
    return MainWindowImageList()(index);
}

} // namespace mvd
