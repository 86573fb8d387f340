#pragma once

class QAbstractItemModel;

namespace quelm::test {

// Puts a model under QAbstractItemModelTester for as long as it lives: a model that breaks its
// contract (rows that change without their signals, a bad index, parent or row count) fails the
// test function running when it does.
void checkItemModel(QAbstractItemModel* model);

// From now on, the model of every item view that is shown, as checkItemModel does: the screens
// make their views and models deep inside, often only once their data has arrived.
void checkShownItemModels();

} // namespace quelm::test
