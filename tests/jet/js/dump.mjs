// Reads a Jet file with mdb-reader and prints what it sees as JSON:
//   { "password": ..., "tables": [names], "data": { name: { "columns": [...], "rows": [[...], ...] } } }
// Usage: node dump.mjs <folder where mdb-reader is installed> <file.mdb>
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [npmDir, file] = process.argv.slice(2);
if (!npmDir || !file) {
    console.error("usage: node dump.mjs <npm folder> <file.mdb>");
    process.exit(2);
}

let MDBReader;
try {
    const entry = createRequire(join(npmDir, "package.json")).resolve("mdb-reader");
    MDBReader = (await import(pathToFileURL(entry).href)).default;
} catch (e) {
    console.error(`mdb-reader is not installed in ${npmDir}: ${e.message}`);
    process.exit(3);
}

const reader = new MDBReader(readFileSync(file));
const tables = reader.getTableNames();
const data = {};
for (const name of tables) {
    const table = reader.getTable(name);
    const columns = table.getColumnNames();
    const rows = table.getData().map((row) => columns.map((c) => row[c]));
    data[name] = { columns, rowCount: table.rowCount, rows };
}
process.stdout.write(JSON.stringify({ password: reader.getPassword(), tables, data }));
