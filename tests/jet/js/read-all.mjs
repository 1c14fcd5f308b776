// Reads every table of a Jet file with mdb-reader and prints what it sees as
// JSON, each value in a form a C++ test compares without a JavaScript engine:
//   { "tables": [names], "data": { name: { "columns": [{ "name", "type" }], "rows": [[...]] } },
//     "errors": { name: message } }
// NULL is null, a Boolean true or false, a number a number, a date its ISO
// text (UTC), bytes their lower-case hex digits, anything else its text.
// Usage: node read-all.mjs <folder where mdb-reader is installed> <file.mdb> [password]
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [npmDir, file, password] = process.argv.slice(2);
if (!npmDir || !file) {
    console.error("usage: node read-all.mjs <npm folder> <file.mdb> [password]");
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

function plain(value) {
    if (value === null || value === undefined)
        return null;
    if (typeof value === "boolean" || typeof value === "number" || typeof value === "string")
        return value;
    if (typeof value === "bigint")
        return value.toString();
    if (value instanceof Date)
        return Number.isNaN(value.getTime()) ? "invalid date" : value.toISOString();
    if (Buffer.isBuffer(value))
        return value.toString("hex");
    return JSON.stringify(value);
}

const reader = new MDBReader(readFileSync(file), password ? { password } : undefined);
const tables = reader.getTableNames();
const data = {};
const errors = {};
for (const name of tables) {
    try {
        const table = reader.getTable(name);
        const columns = table.getColumns().map((c) => ({ name: c.name, type: c.type }));
        const rows = table.getData().map((row) => columns.map((c) => plain(row[c.name])));
        data[name] = { columns, rows };
    } catch (e) {
        errors[name] = String(e && e.message ? e.message : e);
    }
}
process.stdout.write(JSON.stringify({ tables, data, errors }));
