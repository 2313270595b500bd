#include <QCoreApplication>

#include <gtest/gtest.h>

// The engine's timer and its waker are Qt objects of the test's thread.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
