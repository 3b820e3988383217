#include "store/engine/transaction.h"

#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/enginelog.h"

namespace tolva::db {

Transaction::Transaction(Connection& conn, Lock lock) : m_conn(conn) {
    m_conn.begin(lock == Lock::Immediate ? Connection::Begin::Immediate : Connection::Begin::Deferred);
    m_level = m_conn.transactionDepth();
}

Transaction::Transaction(Database& db, Lock lock) : Transaction(db.connection(), lock) {}

Transaction::~Transaction() {
    if (m_done || !m_conn.isOpen())
        return;
    // This guard's level goes, and any inner one left open with it. A failed
    // commit of the outermost level has rolled back already (depth 0).
    while (m_conn.transactionDepth() >= m_level) {
        try {
            m_conn.rollback();
        } catch (const Error& e) {
            // Closing the connection rolls back what is left.
            qCWarning(lcEngine) << "rollback failed:" << e.message();
            return;
        }
    }
}

void Transaction::commit() {
    m_conn.commit();
    m_done = true;
}

} // namespace tolva::db
