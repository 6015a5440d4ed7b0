// Whole-tree work in progress (a backup, restore or install of the working folder). Nothing
// may write configuration meanwhile: a module chosen mid-restore wrote its files into the tree
// being replaced. Set by the maintenance jobs, read by whatever writes configuration.
#pragma once

namespace mervo {

bool treeWorkRunning();
void setTreeWorkRunning(bool running);

} // namespace mervo
