// Compiles a JSON Schema with Ajv in strict mode and validates instances against it.
// Reads {"schema": …, "instances": […]} from the file named by the first argument and prints
// {"compiles": bool, "error": string, "valid": [bool…]}.
import { readFileSync } from "node:fs";
import Ajv from "ajv";

const { schema, instances = [] } = JSON.parse(readFileSync(process.argv[2], "utf8"));
const ajv = new Ajv({ strict: true, allErrors: true });
let result;
try {
  const validate = ajv.compile(schema);
  result = { compiles: true, error: "", valid: instances.map((instance) => validate(instance) === true) };
} catch (error) {
  result = { compiles: false, error: String(error.message ?? error), valid: [] };
}
process.stdout.write(JSON.stringify(result));
