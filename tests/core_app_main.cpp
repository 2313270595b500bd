#include <QCoreApplication>

#include <gtest/gtest.h>

// The timers and thread wakers under test are Qt objects: their event loops
// need the application.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
