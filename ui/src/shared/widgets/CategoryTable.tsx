// Expenses by category in two groups, capital first and operating second,
// each with its sums; a group without a category is left out. Categories keep
// the order they come in, and one the dictionary does not know reads as stored.
import { isCapital } from '../../data/rules';
import { formatMoney } from '../i18n/format';
import { useI18n } from '../i18n/I18nContext';
import { prefixedLabel } from './labels';

export interface CategoryTotal {
  category: string;
  total: number;
  /** The all-time total, when the table has that column. */
  all_time?: number;
}

export interface CategoryGroup {
  group: 'capital' | 'operating';
  total: number;
  all_time: number;
  rows: CategoryTotal[];
}

export function groupCategories(rows: readonly CategoryTotal[]): CategoryGroup[] {
  const groups: CategoryGroup[] = (['capital', 'operating'] as const).map((group) => ({ group, total: 0, all_time: 0, rows: [] }));
  for (const row of rows) {
    const group = groups[isCapital(row.category) ? 0 : 1]!;
    group.rows.push(row);
    group.total += row.total;
    group.all_time += row.all_time ?? 0;
  }
  return groups.filter((g) => g.rows.length > 0);
}

export interface CategoryTableProps {
  rows: readonly CategoryTotal[];
  /** The head of the total columns: with two, the second is the all-time total. */
  columns?: readonly [string, string];
}

export function CategoryTable({ rows, columns }: CategoryTableProps) {
  const { t } = useI18n();
  const cells = (total: number, allTime: number) => (
    <>
      <td className="num nowrap">{formatMoney(total)}</td>
      {columns ? <td className="num nowrap">{formatMoney(allTime)}</td> : null}
    </>
  );
  return (
    <table className="table cat-table">
      {columns ? (
        <thead>
          <tr>
            <th />
            <th className="num">{columns[0]}</th>
            <th className="num">{columns[1]}</th>
          </tr>
        </thead>
      ) : null}
      <tbody>
        {groupCategories(rows).map((g) => [
          <tr key={g.group} className="group-row">
            <td>{t(g.group)}</td>
            {cells(g.total, g.all_time)}
          </tr>,
          ...g.rows.map((r) => (
            <tr key={`${g.group}-${r.category}`}>
              <td className="indent">{prefixedLabel(t, 'e_', r.category)}</td>
              {cells(r.total, r.all_time ?? 0)}
            </tr>
          )),
        ])}
      </tbody>
    </table>
  );
}
